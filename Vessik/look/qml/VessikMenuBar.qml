import QtQuick
import Vessik.Look
import QtQuick.Templates as T

// The window's menu bar in the kit's colours: titles in `ink` on the canvas, the open one on
// `surfaceHover`, each opening a VessikMenu.
T.MenuBar {
    id: bar
    implicitWidth: contentWidth + leftPadding + rightPadding
    implicitHeight: 28
    leftPadding: 6
    delegate: T.MenuBarItem {
        id: title
        font: Type.small
        padding: 0
        leftPadding: 10
        rightPadding: 10
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: 28
        hoverEnabled: true
        contentItem: Text {
            text: title.text
            textFormat: Text.PlainText
            font: title.font
            color: Colors.ink
            verticalAlignment: Text.AlignVCenter
            Accessible.ignored: true
        }
        background: RoundedBox {
            radius: 6
            color: title.highlighted ? Colors.surfaceHover : "transparent"
        }
    }
    contentItem: Row {
        spacing: 0
        Repeater {
            model: bar.contentModel
        }
    }
    background: Rectangle {
        color: Colors.canvas
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Colors.hairline
        }
    }
}
