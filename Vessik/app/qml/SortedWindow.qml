import QtQuick
import QtQuick.Window
import Vessik.App
import Vessik.Look
import Vessik.Library

Window {
    objectName: "sorted"
    title: "Sorted"
    minimumWidth: 980
    minimumHeight: 600
    width: 1240
    height: 800
    color: Colors.canvas

    BringToFront {}
    SortedLibraryView {
        anchors.fill: parent
        library: sortedLibrary
        choose: function () { commands.trigger("sortFolder") }
    }
}
