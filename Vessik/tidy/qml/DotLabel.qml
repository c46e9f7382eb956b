import QtQuick
import Vessik.Look

// A label with a small leading symbol, the symbol a third of the text's size.
Row {
    id: label
    property string text
    property string symbol: "circle.fill"
    property font font: Type.caption
    property color color: Colors.inkDim
    spacing: 6
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Symbol {
        anchors.verticalCenter: parent.verticalCenter
        name: label.symbol
        size: label.font.pixelSize / 3
        width: size
        height: size
        color: label.color
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: label.text
        font: label.font
        color: label.color
        Accessible.ignored: true
    }
}
