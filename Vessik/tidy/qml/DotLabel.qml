import QtQuick
import Vessik.Look

// A label with a small leading symbol set at 5 points: "circle.fill" is a round dot 5 points
// across, drawn as a circle (the glyph at that size comes out smaller).
Row {
    id: label
    property string text
    property string symbol: "circle.fill"
    property font font: Type.caption
    property color color: Colors.inkDim
    readonly property real iconSize: 5
    spacing: 6
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Rectangle {
        objectName: "dot"
        visible: label.symbol === "circle.fill"
        anchors.verticalCenter: parent.verticalCenter
        width: label.iconSize
        height: label.iconSize
        radius: label.iconSize / 2
        color: label.color
    }
    Symbol {
        visible: label.symbol !== "circle.fill"
        anchors.verticalCenter: parent.verticalCenter
        name: label.symbol
        size: label.iconSize
        width: size
        height: size
        color: label.color
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: label.text
        textFormat: Text.PlainText
        font: label.font
        color: label.color
        Accessible.ignored: true
    }
}
