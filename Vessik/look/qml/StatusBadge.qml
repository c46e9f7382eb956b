import QtQuick
import Vessik.Look

// A status disc (tick, exclamation mark or cross) before one line of text; read as the text.
Row {
    id: badge
    property string status: "ok"
    property string text: ""

    spacing: 8
    Accessible.role: Accessible.StaticText
    Accessible.name: badge.text

    Item {
        width: 18
        height: 18
        anchors.verticalCenter: parent.verticalCenter
        Accessible.ignored: true

        Rectangle {
            anchors.fill: parent
            radius: 9
            color: badge.status === "bad" ? Colors.badRed
                 : badge.status === "warn" ? Colors.warnAmber : Colors.okGreen
        }
        Symbol {
            anchors.centerIn: parent
            name: badge.status === "bad" ? "xmark"
                : badge.status === "warn" ? "exclamationmark" : "checkmark"
            size: 9
            weight: Font.ExtraBold
            color: Colors.canvas
        }
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: badge.text
        textFormat: Text.PlainText
        font: Type.smallStrong
        color: Colors.ink
        Accessible.ignored: true
    }
}
