import QtQuick
import Vessik.Library

// The "Sorted" window's whole content over the fixture's library.
Item {
    id: scene
    property var fixture
    property var calls: []
    readonly property bool fillsSize: true
    implicitWidth: 1240
    implicitHeight: 800

    SortedLibraryView {
        anchors.fill: parent
        library: sceneLibrary
        choose: function () { scene.calls = scene.calls.concat(["call: choose()"]) }
    }
}
