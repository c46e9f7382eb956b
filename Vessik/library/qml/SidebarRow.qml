import QtQuick
import Vessik.Look

// One line of the "Sorted" window's sidebar: symbol, name and detail; dimmed when away,
// filled when current. Space and Return press it when focused.
Item {
    id: row
    property string symbol
    property string name
    property string detail
    property bool away: false
    property bool current: false
    property var action
    property string label: name + (detail !== "" ? ", " + detail : "")
    readonly property bool hovering: pointer.hovered

    implicitHeight: 32
    implicitWidth: 224
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.selected: current
    Accessible.onPressAction: press()
    Keys.onSpacePressed: press()
    Keys.onReturnPressed: press()

    function press() { if (row.action) row.action() }

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: row.current ? Colors.surfaceHover
                           : row.hovering ? Colors.surfaceRaised : "transparent"
        border.width: row.activeFocus ? 1 : 0
        border.color: Colors.brass
    }
    Row {
        id: line
        x: 8
        width: parent.width - 16
        height: parent.height
        spacing: 8
        Symbol {
            width: 16
            height: 16
            anchors.verticalCenter: parent.verticalCenter
            name: row.symbol
            size: 13
            color: row.current ? Colors.brassInk : Colors.inkDim
            opacity: row.away ? 0.45 : 1
        }
        Text {
            id: nameText
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, line.width - 16 - 8 - (detailText.visible ? detailText.width + 12 : 4))
            text: row.name
            textFormat: Text.PlainText
            font: Type.font("system", 13)
            color: Colors.ink
            opacity: row.away ? 0.45 : 1
            // One line: a long name keeps its start and its end.
            elide: Text.ElideMiddle
            maximumLineCount: 1
            LayoutCheck.mayOverflow: true
        }
    }
    Text {
        id: detailText
        visible: row.detail !== ""
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: row.detail
        textFormat: Text.PlainText
        font: row.away ? Type.font("system", 11) : Type.font("JetBrainsMono-Regular", 10)
        color: Colors.inkDim
    }
    HoverHandler {
        id: pointer
    }
    TapHandler {
        onTapped: row.press()
    }
}
