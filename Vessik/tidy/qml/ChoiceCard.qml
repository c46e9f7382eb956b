import QtQuick
import QtQuick.Templates as T
import Vessik.Look

// A card to pick one of two ways: a radio mark, a title and a subtitle; brass while selected.
T.AbstractButton {
    id: card
    property string title
    property string subtitle
    property bool selected: false
    implicitHeight: words.implicitHeight + 24
    opacity: enabled ? 1 : 0.5
    Accessible.role: Accessible.RadioButton
    Accessible.name: title + ", " + subtitle
    Accessible.checked: selected
    Accessible.selected: selected

    background: RoundedBox {
        radius: 8
        color: card.selected ? Qt.rgba(Colors.brass.r, Colors.brass.g, Colors.brass.b, 0.06)
                             : "transparent"
        borderColor: card.selected ? Colors.brass : Colors.hairline
        borderWidth: 1
    }
    contentItem: Item {
        implicitHeight: words.implicitHeight
        Symbol {
            id: mark
            x: 12
            y: 12 + 1
            name: card.selected ? "largecircle.fill.circle" : "circle"
            size: 13
            width: 14
            height: 14
            color: card.selected ? Colors.brass : Colors.inkDim
            Accessible.ignored: true
        }
        Column {
            id: words
            x: mark.x + mark.width + 8
            y: 12
            width: card.width - x - 12
            spacing: 2
            Text {
                width: parent.width
                text: card.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Type.smallStrong
                color: Colors.ink
                Accessible.ignored: true
            }
            Text {
                width: parent.width
                text: card.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Type.caption
                color: Colors.inkDim
                Accessible.ignored: true
            }
        }
    }
}
