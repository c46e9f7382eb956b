import QtQuick
import Vessik.Look

// A column's step: its number, its label (brass ink while current) and, at the far end, a check
// once the step is passed.
Item {
    id: header
    property var step: ({})
    implicitHeight: Math.max(number.implicitHeight, check.height)
    Accessible.role: Accessible.Heading
    Accessible.name: (step.number || "") + " " + (step.label || "") + (step.passed ? ", done" : "")

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Text {
            id: number
            anchors.verticalCenter: parent.verticalCenter
            text: header.step.number || ""
            textFormat: Text.PlainText
            font.family: "JetBrainsMono-Regular"
            font.pixelSize: 10
            color: Colors.inkDim
            Accessible.ignored: true
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: header.step.label || ""
            textFormat: Text.PlainText
            font.family: Type.monoTag.family
            font.pixelSize: 10
            font.weight: Type.monoTag.weight
            font.letterSpacing: 1.9
            color: header.step.current ? Colors.brassInk : Colors.inkDim
            Accessible.ignored: true
        }
    }
    Symbol {
        id: check
        objectName: "check"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: !!header.step.passed
        name: "checkmark"
        size: 11
        width: 12
        height: 12
        color: Colors.inkDim
        Accessible.ignored: true
    }
}
