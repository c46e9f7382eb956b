import QtQuick
import Vessik.Look

// The CODE or AGENT badge: the worker's symbol and word on a capsule of the worker's colour.
Rectangle {
    id: tag
    property string worker: "code"

    readonly property string word: worker === "agent" ? "AGENT" : "CODE"
    readonly property string symbolName: worker === "agent" ? "sparkles" : "gearshape.2"

    implicitWidth: row.implicitWidth + 12
    implicitHeight: row.implicitHeight + 4
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: worker === "agent" ? Colors.agentMagenta : Colors.codeCyan
    Accessible.role: Accessible.StaticText
    Accessible.name: word

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: tag.symbolName
            size: 9
            weight: Font.DemiBold
            color: Colors.canvas
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: tag.word
            textFormat: Text.PlainText
            font.family: Type.monoTag.family
            font.styleName: Type.monoTag.styleName
            font.pixelSize: 10
            font.letterSpacing: 1.9
            color: Colors.canvas
        }
    }
}
