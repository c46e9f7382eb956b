import QtQuick
import Vessik.Look

// A symbol before a line of text that wraps as it needs; read as its text.
Item {
    id: line
    property string symbol: ""
    property string text: ""
    property color color: Colors.ink
    property font font: Type.caption
    property real symbolSize: font.pixelSize > 0 ? font.pixelSize : 12

    implicitWidth: row.implicitWidth
    // The symbol's frame is a little taller than one line of small print.
    implicitHeight: Math.max(label.implicitHeight, icon.height)
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Row {
        id: row
        width: line.width
        spacing: 6
        Symbol {
            id: icon
            name: line.symbol
            size: line.symbolSize
            color: line.color
            width: line.symbolSize + 2
            height: label.font.pixelSize * 1.3
            Accessible.ignored: true
        }
        Text {
            id: label
            width: Math.max(0, line.width - icon.width - row.spacing)
            text: line.text
            textFormat: Text.PlainText
            font: line.font
            color: line.color
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }
    }
}
