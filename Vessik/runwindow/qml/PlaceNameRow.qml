import QtQuick
import QtQuick.Controls
import Vessik.Look
import Vessik.RunWindow

// The user's name for a place the run found. Return always hands the draft to `rename`;
// leaving the field hands it only when it changed the name.
Item {
    id: row
    property string found: ""
    property int count: 0
    property string name: ""
    property string draft: ""
    signal rename(string text)

    implicitWidth: 300
    implicitHeight: 30
    Accessible.role: Accessible.EditableText
    Accessible.name: "Name for " + found
    Component.onCompleted: draft = name

    RoundedBox {
        anchors.fill: parent
        radius: 8
        color: Colors.canvas
        borderColor: field.activeFocus ? Colors.brass : Colors.lineStrong
        borderWidth: 1
    }
    Symbol {
        id: pin
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 12
        height: 12
        name: "mappin"
        size: 12
        color: Colors.brassInk
        Accessible.ignored: true
    }
    TextField {
        id: field
        objectName: "placeField"
        x: pin.x + pin.width + 8
        width: Math.max(0, countLabel.x - 8 - x)
        anchors.verticalCenter: parent.verticalCenter
        text: row.draft
        placeholderText: row.found
        placeholderTextColor: Colors.inkDim
        font: Type.caption
        color: Colors.ink
        padding: 0
        background: Item {}
        selectByMouse: true
        Accessible.name: "Name for " + row.found
        onTextEdited: row.draft = text
        onAccepted: row.rename(row.draft)
        onActiveFocusChanged: {
            if (!activeFocus && row.draft !== row.name)
                row.rename(row.draft)
        }
    }
    Text {
        id: countLabel
        objectName: "placeCount"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, row.width * 0.5)
        text: PlanRules.placeCountLabel(row.found, row.draft, row.count)
        font: Type.font("JetBrainsMono-Regular", 11)
        color: Colors.inkDim
        elide: Text.ElideMiddle
        maximumLineCount: 1
        textFormat: Text.PlainText
        Accessible.ignored: true
    }
}
