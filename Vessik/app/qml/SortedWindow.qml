import QtQuick
import QtQuick.Window
import Vessik.App
import Vessik.Look
import Vessik.Library

Window {
    id: window
    objectName: "sorted"
    title: "Sorted"
    minimumWidth: 980
    minimumHeight: 600
    width: 1240
    height: 800
    color: Colors.canvas

    BringToFront {}
    // Ctrl+W closes the window as its close button does.
    Shortcut {
        sequence: "Ctrl+W"
        onActivated: window.close()
    }

    SortedLibraryView {
        anchors.fill: parent
        library: sortedLibrary
        choose: function () { commands.trigger("sortFolder") }
    }
}
