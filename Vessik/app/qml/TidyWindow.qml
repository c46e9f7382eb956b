import QtQuick
import QtQuick.Window
import Vessik.App
import Vessik.Look
import Vessik.Tidy

Window {
    id: window
    objectName: "tidy"
    title: "Tidy"
    minimumWidth: 1040
    minimumHeight: 680
    width: 1240
    height: 800
    color: Colors.canvas

    BringToFront {}
    // Back in front, the preview reads the room again: room may have been made or used meanwhile.
    onActiveChanged: if (active) sharedTidier.readRoomAgain()
    // Ctrl+W closes the window as its close button does.
    Shortcut {
        sequence: "Ctrl+W"
        onActivated: window.close()
    }

    TidyView {
        anchors.fill: parent
        tidier: sharedTidier
        look: app.store.look
    }
}
