import QtQuick
import Vessik.Look

// The label of one entry in a popover menu: a symbol and a title, raised while the pointer is
// over it.
Item {
    id: row
    property string title: ""
    property string symbol: ""
    property bool hovering: false

    implicitWidth: label.implicitWidth + 16
    implicitHeight: Math.max(32, label.implicitHeight)

    RoundedBox {
        anchors.fill: parent
        radius: 8
        color: row.hovering ? Colors.surfaceRaised : "transparent"
    }
    Row {
        id: label
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            width: 15
            height: 15
            name: row.symbol
            size: 13
            color: Colors.ink
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: row.title
            textFormat: Text.PlainText
            font: Type.small
            color: Colors.ink
        }
    }
}
