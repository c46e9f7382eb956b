import QtQuick
import QtQuick.Window
import Vessik.Look
import Vessik.Settings

// The settings window: exactly its view's fixed size. The view is made each time the window is
// shown, so it opens on General with every pane's own state fresh.
Window {
    id: window
    objectName: "settings"
    title: "Settings"
    width: 980
    height: 620
    minimumWidth: 980
    minimumHeight: 620
    maximumWidth: 980
    maximumHeight: 620
    color: Colors.canvas

    // Ctrl+W closes the window as its close button does.
    Shortcut {
        sequence: "Ctrl+W"
        onActivated: window.close()
    }

    Loader {
        objectName: "settingsView"
        anchors.fill: parent
        active: window.visible
        sourceComponent: SettingsView {
            settings: settingsModel
            onReplaySetup: commands.trigger("replaySetup")
        }
    }
}
