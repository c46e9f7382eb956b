import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vessik.Look
import Vessik.RunWindow
import Vessik.Onboarding
import Vessik.Sorting
import Vessik.FrontDesk

// The main window: onboarding until set-up is done, then the run window while a run is under way,
// else the front desk; the kit's page colour edge to edge, the trace's strip along the bottom.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    minimumWidth: 1100
    minimumHeight: 760
    width: 1100
    height: 760
    color: Colors.canvas
    title: "Vessik"

    menuBar: VessikMenuBar {
        VessikMenu {
            title: "Vessik"
            CommandAction { commandId: "settings" }
            CommandAction { commandId: "replaySetup" }
            CommandAction { commandId: "checkForUpdates" }
            VessikMenuSeparator {}
            CommandAction { commandId: "quit" }
        }
        VessikMenu {
            title: "File"
            CommandAction { commandId: "sortFolder" }
            CommandAction { commandId: "tidyFolder" }
        }
        VessikMenu {
            title: "Window"
            CommandAction { commandId: "sorted" }
        }
    }

    // Ctrl+W closes the window as its close button does: with a tray the app lives on there, and
    // a second start or the tray's "Open Vessik" brings the window back.
    Shortcut {
        sequence: "Ctrl+W"
        onActivated: window.close()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Loader {
            objectName: "screen"
            Layout.fillWidth: true
            Layout.fillHeight: true
            readonly property string screen: app.screen
            sourceComponent: screen === "onboarding" ? onboardingView
                           : screen === "run" ? runView : deskView
        }
        DemoFeed {
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
        }
    }

    Component {
        id: onboardingView
        OnboardingView { model: app.onboarding }
    }
    Component {
        id: runView
        Item {
            objectName: "runView"
            DeskView {
                anchors.fill: parent
                run: app.run
                notes: app.notes
                look: app.store.look
            }
            ReviewListSaveDialog {
                run: app.run
            }
            MeetCardSaveDialog {
                run: app.run
            }
        }
    }
    Component {
        id: deskView
        FrontDeskView {
            objectName: "deskView"
            desk: app.desk
            run: app.run
            screen: deskScreen
            sorter: folderSorter
            tidier: sharedTidier
            onShowFolderSortChanged: showFolderSort ? sortPopup.open() : sortPopup.close()
        }
    }

    // The sort sheet: it comes up when a sort starts, when its plan is ready and when the desk
    // asks for it (its folder panel, its sort line); closing it leaves a sort under way working
    // and lets a finished one go back to idle.
    Connections {
        target: folderSorter
        function onStateChanged() {
            if (folderSorter.stateName === "finding")
                sortPopup.open()
        }
    }
    Connections {
        target: windows
        function onSortSheetWanted() { sortPopup.open() }
    }
    Popup {
        id: sortPopup
        objectName: "sortPopup"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 0
        closePolicy: Popup.NoAutoClose
        width: Math.min(sortSheet.implicitWidth, window.width)
        height: Math.min(sortSheet.implicitHeight, window.height)
        onClosed: deskScreen.closeFolderSort()
        contentItem: FolderSortSheet {
            id: sortSheet
            sorter: folderSorter
            focus: true
            close: function () { sortPopup.close() }
        }
    }
}
