import QtQuick
import Vessik.Look

// A dark badge over a tile's picture: 4 points of padding inside and around it, one line.
Item {
    id: badge
    property alias text: label.text
    property alias font: label.font
    property real maxWidth: 1e6
    width: Math.min(label.implicitWidth + 8, maxWidth) + 8
    height: label.implicitHeight + 2 + 8
    Accessible.ignored: true
    Rectangle {
        x: 4; y: 4
        width: parent.width - 8
        height: parent.height - 8
        radius: 3
        color: Qt.rgba(Colors.screenBlack.r, Colors.screenBlack.g, Colors.screenBlack.b, 0.8)
    }
    Text {
        id: label
        textFormat: Text.PlainText
        x: 8
        y: 5
        width: parent.width - 16
        color: Colors.inkOnDark
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
