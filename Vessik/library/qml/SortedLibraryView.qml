import QtQuick
import Vessik.Look
import Vessik.Library
import Vessik.RunWindow

// The whole "Sorted" window: the sidebar of every sorted folder and trip, and the page the
// library's place chooses (the overview, a folder, a folder that cannot be reached, or the
// empty state). Ctrl+[ goes back to all sorts from a folder or away page; Ctrl+F searches.
Item {
    id: view
    property var library
    property var choose
    readonly property bool drawsScrollContent: DeskEnvironment.drawsScrollContent
    readonly property alias screen: libraryScreen

    LibraryScreen {
        id: libraryScreen
        library: view.library
    }
    // The library looks again each time the window shows the view.
    Component.onCompleted: libraryScreen.refresh()
    onVisibleChanged: if (visible) libraryScreen.refresh()
    Connections {
        target: view.Window.window
        ignoreUnknownSignals: true
        function onVisibleChanged() { if (view.Window.window.visible) libraryScreen.refresh() }
    }

    function runChoose() { if (view.choose) view.choose() }

    Shortcut {
        sequence: "Ctrl+["
        enabled: libraryScreen.page === "folder" || libraryScreen.page === "away"
        onActivated: libraryScreen.showAll()
    }
    Shortcut {
        sequence: "Ctrl+F"
        enabled: libraryScreen.page === "overview" && !view.drawsScrollContent
        onActivated: overviewLoader.item.focusSearch()
    }

    Rectangle {
        anchors.fill: parent
        color: Colors.canvas
    }

    LibrarySidebar {
        id: sidebar
        width: 240
        height: parent.height
        screen: libraryScreen
        plain: view.drawsScrollContent
        choose: view.runChoose
    }
    Rectangle {
        x: sidebar.width
        width: 1
        height: parent.height
        color: Colors.hairline
    }

    // The page.
    Item {
        id: page
        x: sidebar.width + 1
        width: parent.width - x
        height: parent.height

        Loader {
            id: overviewLoader
            anchors.fill: parent
            active: libraryScreen.page === "overview"
            sourceComponent: LibraryOverview {
                screen: libraryScreen
                plain: view.drawsScrollContent
            }
        }
        MessageBlock {
            anchors.fill: parent
            visible: libraryScreen.page === "empty"
            symbol: libraryScreen.message.symbol || ""
            title: libraryScreen.message.title || ""
            body: libraryScreen.message.body || ""
            PrimaryButton {
                text: "Choose a folder…"
                onClicked: view.runChoose()
            }
        }
        Item {
            anchors.fill: parent
            visible: libraryScreen.page === "folder" || libraryScreen.page === "away"
            BackBar {
                id: bar
                width: parent.width
                screen: libraryScreen
            }
            Rectangle {
                y: bar.height
                width: parent.width
                height: 1
                color: Colors.hairline
            }
            Loader {
                id: folderLoader
                y: bar.height + 1
                width: parent.width
                height: parent.height - y
                active: libraryScreen.page === "folder"
                // A fresh view per folder: its own state starts anew.
                property string shownPath: libraryScreen.folderPath
                onShownPathChanged: if (active) { active = false; active = Qt.binding(() => libraryScreen.page === "folder") }
                sourceComponent: SortedShootView {
                    model: libraryScreen.folderModel
                }
            }
            AwayPage {
                y: bar.height + 1
                width: parent.width
                height: parent.height - y
                visible: libraryScreen.page === "away"
                screen: libraryScreen
            }
        }
    }
}
