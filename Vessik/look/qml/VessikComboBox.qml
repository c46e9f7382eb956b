import QtQuick
import Vessik.Look
import QtQuick.Templates as T

// The kit's choice of one out of a list: a ghost-style field showing the current choice and a
// chevron, opening the popover menu's surface with one row per choice. `model` is a list of
// texts. Disabled, it draws at 0.4 opacity.
T.ComboBox {
    id: box
    font: Type.small
    leftPadding: 12
    rightPadding: 12 + 14 + 8
    hoverEnabled: true
    // As wide as its widest choice, so choosing one never changes its size.
    readonly property real widestChoice: {
        let widest = metrics.advanceWidth(displayText)
        const choices = Array.isArray(model) ? model : []
        for (const choice of choices)
            widest = Math.max(widest, metrics.advanceWidth(String(choice)))
        return Math.ceil(widest)
    }
    implicitWidth: widestChoice + leftPadding + rightPadding
    implicitHeight: 34
    opacity: enabled ? (pressed ? 0.85 : 1) : 0.4
    Accessible.role: Accessible.ComboBox

    FontMetrics {
        id: metrics
        font: box.font
    }
    EasedColor {
        id: fill
        target: box.hovered || box.popup.visible ? Colors.surfaceHover : Colors.surfaceRaised
    }

    delegate: T.ItemDelegate {
        id: row
        required property int index
        required property var modelData
        width: ListView.view ? ListView.view.width : implicitWidth
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: 30
        leftPadding: 10
        rightPadding: 10
        hoverEnabled: true
        highlighted: box.highlightedIndex === index
        font: box.font
        text: modelData
        Accessible.role: Accessible.MenuItem
        Accessible.name: text
        contentItem: Row {
            spacing: 6
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                name: "checkmark"
                size: 10
                color: Colors.brassInk
                opacity: box.currentIndex === row.index ? 1 : 0
                Accessible.ignored: true
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: row.text
                textFormat: Text.PlainText
                font: row.font
                color: Colors.ink
                Accessible.ignored: true
            }
        }
        background: RoundedBox {
            radius: 6
            color: row.highlighted || row.hovered ? Colors.surfaceHover : Colors.surface
        }
    }

    indicator: Symbol {
        x: box.width - width - 12
        y: (box.height - height) / 2
        width: 14
        height: 14
        name: "chevron.down"
        size: 10
        color: Colors.inkDim
        Accessible.ignored: true
    }

    contentItem: Text {
        text: box.displayText
        textFormat: Text.PlainText
        font: box.font
        color: Colors.ink
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }

    background: RoundedBox {
        radius: 8
        color: fill.value
        borderColor: box.visualFocus ? Colors.brass : Colors.hairline
        borderWidth: 1
    }

    popup: T.Popup {
        y: box.height + 4
        width: Math.max(box.width, contentItem.implicitWidth + leftPadding + rightPadding)
        padding: 6
        implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            implicitWidth: {
                let widest = 0
                for (let i = 0; i < count; ++i) {
                    const item = itemAtIndex(i)
                    if (item)
                        widest = Math.max(widest, item.implicitWidth)
                }
                return widest + 18
            }
            model: box.popup.visible ? box.delegateModel : null
            currentIndex: box.highlightedIndex
            boundsBehavior: Flickable.StopAtBounds
            T.ScrollBar.vertical: VessikScrollBar {}
        }
        background: RoundedBox {
            radius: 10
            color: Colors.surface
            borderColor: Colors.hairline
            borderWidth: 1
        }
    }
}
