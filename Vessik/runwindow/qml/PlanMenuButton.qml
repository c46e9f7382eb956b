import QtQuick
import QtQuick.Controls
import Vessik.Look

// A ghost button that opens a small menu in a popover. `rows` is the menu's model; each row is
// drawn by `row`, a delegate given `modelData`; `menu.close()` shuts the popover.
StyledButton {
    id: button
    property string symbol: ""
    property var rows: []
    property Component row: null
    readonly property alias menu: menu

    buttonStyle: "ghost"
    onClicked: menu.open()

    contentItem: Row {
        spacing: 6
        Symbol {
            visible: button.symbol !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            name: button.symbol
            size: 12
            weight: Font.DemiBold
            color: Colors.ink
            Accessible.ignored: true
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            textFormat: Text.PlainText
            font: button.font
            color: Colors.ink
            Accessible.ignored: true
        }
    }

    Popup {
        id: menu
        objectName: "popoverMenu"
        y: button.height + 6
        width: 300
        padding: 6
        margins: 8
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnReleaseOutsideParent
        background: Item {
            SoftShadow {
                anchors.centerIn: parent
                width: parent.width + 2 * margin
                height: parent.height + 2 * margin
                cornerRadius: 10
                shadowOpacity: 0.3
                blur: 14
                offsetY: 6
            }
            RoundedBox {
                anchors.fill: parent
                radius: 10
                color: Colors.surface
                borderColor: Colors.hairline
                borderWidth: 1
            }
        }
        contentItem: Column {
            Repeater {
                model: menu.visible ? button.rows : []
                delegate: button.row
            }
        }
    }
}
