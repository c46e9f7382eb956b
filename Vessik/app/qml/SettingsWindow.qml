import QtQuick
import QtQuick.Window
import Vessik.Look

Window {
    objectName: "settings"
    title: "Settings"
    width: view.implicitWidth
    height: view.implicitHeight
    minimumWidth: view.implicitWidth
    minimumHeight: view.implicitHeight
    color: Colors.canvas

    SettingsView {
        id: view
        anchors.fill: parent
        onReplaySetup: commands.trigger("replaySetup")
    }
}
