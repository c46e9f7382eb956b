import QtQuick
import Vessik.Look

// One kind of collection found across folders: its name, the folders line and its file count.
Item {
    id: tile
    property string name
    property string folders
    property string items
    property var action
    readonly property bool hovering: pointer.hovered

    implicitWidth: 220
    implicitHeight: 52
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: [name, folders, items].join(", ")
    Accessible.onPressAction: press()
    Keys.onSpacePressed: press()
    Keys.onReturnPressed: press()

    function press() { if (tile.action) tile.action() }

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Colors.surface
        border.width: 1
        border.color: tile.activeFocus ? Colors.brass
                                       : tile.hovering ? Colors.lineStrong : Colors.hairline
    }
    Column {
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 32 - count.width - 8
        spacing: 1
        Text {
            width: parent.width
            text: tile.name
            textFormat: Text.PlainText
            font: Type.font("system", 15)
            color: Colors.ink
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            width: parent.width
            text: tile.folders
            textFormat: Text.PlainText
            font: Type.font("system", 11)
            color: Colors.inkDim
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    Text {
        id: count
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: tile.items
        textFormat: Text.PlainText
        font: Type.font("system", 15)
        color: Colors.inkDim
        Component.onCompleted: font.features = { "tnum": 1 }
    }
    HoverHandler {
        id: pointer
    }
    TapHandler {
        onTapped: tile.press()
    }
}
