import QtQuick
import Vessik.Look

// The "Sorted" window's sidebar: "All sorts", every sorted folder and trip, and the button that
// sorts another folder.
Rectangle {
    id: sidebar
    property var screen
    property bool plain: false
    property var choose

    implicitWidth: 240
    color: Colors.surface

    ScrollOrPlain {
        width: parent.width
        height: parent.height - sortButton.height - 1
        plain: sidebar.plain
        Column {
            x: 8
            y: 12
            width: parent.width - 16
            spacing: 2
            bottomPadding: 12
            SidebarRow {
                width: parent.width
                symbol: "square.grid.2x2"
                name: "All sorts"
                current: sidebar.screen.allCurrent
                action: function () { sidebar.screen.showAll() }
            }
            SectionLabel { text: "Sorted folders" }
            Text {
                visible: sidebar.screen.sortRows.length === 0
                leftPadding: 8
                rightPadding: 8
                width: parent.width
                text: "Folders you sort show up here."
                font: Type.font("system", 12)
                color: Colors.inkDim
                wrapMode: Text.Wrap
            }
            Repeater {
                model: sidebar.screen.sortRows
                SidebarRow {
                    required property var modelData
                    width: parent.width
                    symbol: modelData.symbol
                    name: modelData.name
                    detail: modelData.detail
                    away: modelData.away
                    current: modelData.current
                    action: function () { sidebar.screen.open(modelData.path, null) }
                }
            }
            SectionLabel {
                visible: sidebar.screen.tripRows.length > 0
                text: "Trips"
            }
            Repeater {
                model: sidebar.screen.tripRows
                SidebarRow {
                    required property var modelData
                    width: parent.width
                    symbol: modelData.symbol
                    name: modelData.name
                    action: function () { sidebar.screen.open(modelData.path, modelData.query) }
                }
            }
        }
    }
    Rectangle {
        anchors.bottom: sortButton.top
        width: parent.width
        height: 1
        color: Colors.hairline
    }
    Item {
        id: sortButton
        anchors.bottom: parent.bottom
        width: parent.width
        height: button.height + 24
        GhostButton {
            id: button
            x: 12
            y: 12
            width: parent.width - 24
            small: true
            text: "Sort a folder…"
            onClicked: if (sidebar.choose) sidebar.choose()
        }
    }
}
