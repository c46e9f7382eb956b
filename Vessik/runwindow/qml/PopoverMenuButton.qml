import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Vessik.Look
import Vessik.RunWindow

// A ghost button that opens a small menu under itself. `items` is [{title, symbol, action}];
// choosing one closes the menu first, then tells `chosen`. A click outside, Escape or a second
// click on the button closes it.
StyledButton {
    id: menu
    property var label: undefined
    property string symbol: ""
    property var accessibility: undefined
    property var items: []
    property bool open: false
    property string help: ""
    signal chosen(string action)

    readonly property bool hasLabel: label !== undefined && label !== null
    buttonStyle: "ghost"
    text: hasLabel ? String(label) : ""
    focusPolicy: Qt.StrongFocus
    Accessible.name: accessibility !== undefined && accessibility !== null ? String(accessibility)
                     : hasLabel ? String(label) : ""
    implicitWidth: content.implicitWidth + leftPadding + rightPadding
    leftPadding: hasLabel ? 18 : 14
    VessikToolTip {
        visible: parent.help !== "" && parent.hovered && !parent.open
        text: parent.help
    }
    onClicked: open = !open

    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 6
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                width: 15
                height: 15
                name: menu.symbol
                size: 13
                color: Colors.ink
                Accessible.ignored: true
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: menu.hasLabel
                text: menu.text
                textFormat: Text.PlainText
                font: menu.font
                color: Colors.ink
                Accessible.ignored: true
            }
        }
    }

    Popup {
        id: popup
        objectName: "popoverMenu"
        // Under the button, or above it where the window's foot leaves no room (read on opening).
        y: {
            const below = menu.height + 6
            const window = menu.Window.window
            if (!menu.open || !window)
                return below
            const foot = menu.mapToItem(null, 0, below).y + implicitHeight + 8
            return foot > window.height ? -implicitHeight - 6 : below
        }
        margins: 8
        visible: menu.open
        padding: 8
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        onClosed: menu.open = false
        background: RoundedBox {
            radius: 10
            color: Colors.surface
            borderColor: Colors.hairline
            borderWidth: 1
        }
        contentItem: Column {
            spacing: 4
            width: Math.max(220, implicitWidth)
            Repeater {
                model: menu.items
                AbstractButton {
                    id: entry
                    required property var modelData
                    width: Math.max(220, implicitWidth)
                    focusPolicy: Qt.StrongFocus
                    hoverEnabled: true
                    Accessible.role: Accessible.MenuItem
                    Accessible.name: modelData.title
                    padding: 0
                    contentItem: PopoverMenuRow {
                        title: entry.modelData.title
                        symbol: entry.modelData.symbol
                        hovering: entry.hovered
                    }
                    background: Item {}
                    onClicked: {
                        menu.open = false
                        menu.chosen(entry.modelData.action)
                    }
                }
            }
        }
    }
}
