import QtQuick
import Vessik.Library

// The "All sorts" page over the fixture's library, as tall as its content.
Item {
    id: scene
    property var fixture
    property var calls: []
    width: fixture.width !== undefined ? fixture.width : 999
    implicitHeight: Math.max(200, 61 + overview.list.contentHeight + 40)
    height: implicitHeight

    LibraryScreen {
        id: libraryScreen
        library: sceneLibrary
    }
    LibraryOverview {
        id: overview
        anchors.fill: parent
        screen: libraryScreen
    }
}
