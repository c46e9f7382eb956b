import QtQuick
import Vessik.Look

// One selectable brain: a mark and a title over a wrapping detail. The whole card takes clicks;
// a disabled card is dimmed and takes none.
Item {
    id: card
    property string title
    property string detail
    property bool selected: false
    signal chosen()

    implicitHeight: Math.max(92, content.implicitHeight + 32)
    opacity: enabled ? 1 : 0.7
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: detail
    Accessible.selected: selected
    Accessible.onPressAction: if (enabled) card.chosen()

    RoundedBox {
        anchors.fill: parent
        radius: 12
        color: card.selected ? Qt.rgba(Colors.brass.r, Colors.brass.g, Colors.brass.b, 0.08)
                             : Colors.surface
        borderColor: card.selected ? Colors.brass : Colors.hairline
        borderWidth: card.selected ? 1.5 : 1
    }
    Column {
        id: content
        x: 16
        y: 16
        width: card.width - 32
        spacing: 6
        Row {
            spacing: 6
            Symbol {
                id: mark
                width: 16
                height: 16
                y: Math.max(0, (titleMetrics.height - height) / 2)
                name: card.selected ? "checkmark.circle.fill" : "circle"
                size: 15
                color: card.selected ? Colors.brassInk : Colors.inkDim
                Accessible.ignored: true
            }
            // Wraps inside the card: four cards side by side leave little room for a title.
            Text {
                objectName: "cardTitle"
                width: Math.max(0, content.width - mark.width - 6)
                text: card.title
                textFormat: Text.PlainText
                font: Type.bodyStrong
                color: Colors.ink
                wrapMode: Text.Wrap
            }
        }
        FontMetrics { id: titleMetrics; font: Type.bodyStrong }
        Text {
            width: parent.width
            text: card.detail
            textFormat: Text.PlainText
            font: Type.caption
            color: Colors.inkDim
            wrapMode: Text.WordWrap
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: card.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: card.chosen()
    }
}
