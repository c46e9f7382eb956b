import QtQuick
import Vessik.Look

// A symbol and a sentence in one colour, wrapping; one element.
Item {
    id: line
    property string symbol
    property string text
    property color color: Colors.ink
    implicitHeight: words.implicitHeight
    height: visible ? implicitHeight : 0
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Symbol {
        id: mark
        y: 1
        width: 14
        height: 14
        size: 13
        name: line.symbol
        color: line.color
        Accessible.ignored: true
    }
    Text {
        id: words
        x: mark.width + 6
        width: line.width - x
        text: line.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Type.small
        color: line.color
        Accessible.ignored: true
    }
}
