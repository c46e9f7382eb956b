import QtQuick
import Vessik.Library

// The "Sorted" window's sidebar over the fixture's library.
Item {
    id: scene
    property var fixture
    property var calls: []
    width: 240
    height: fixture.height !== undefined ? fixture.height : 600
    implicitHeight: height

    LibraryScreen {
        id: libraryScreen
        library: sceneLibrary
    }
    LibrarySidebar {
        anchors.fill: parent
        screen: libraryScreen
        choose: function () { scene.calls = scene.calls.concat(["call: choose()"]) }
    }
}
