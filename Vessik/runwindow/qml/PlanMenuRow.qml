import QtQuick
import QtQuick.Templates as T
import Vessik.Look

// One row of a popover menu: a symbol and a title, raised while hovered.
T.AbstractButton {
    id: row
    property string title: ""
    property string symbol: ""
    property bool hovering: hovered

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    implicitWidth: 288
    implicitHeight: 30
    Accessible.role: Accessible.MenuItem
    Accessible.name: title

    background: RoundedBox {
        radius: 6
        color: row.hovering || row.visualFocus ? Colors.surfaceRaised : "transparent"
    }
    contentItem: Row {
        leftPadding: 8
        spacing: 8
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            width: 13
            height: 13
            name: row.symbol
            size: 13
            color: Colors.ink
            Accessible.ignored: true
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - 8 - 13 - 8 - 8
            text: row.title
            font: Type.caption
            color: Colors.ink
            elide: Text.ElideMiddle
            textFormat: Text.PlainText
            Accessible.ignored: true
        }
    }
}
