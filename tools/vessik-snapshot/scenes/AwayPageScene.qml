import QtQuick
import Vessik.Look
import Vessik.Library

// The page of the fixture's sort with this key, under its bar.
Item {
    id: scene
    property var fixture
    property var calls: []
    width: 999
    height: 600
    implicitHeight: 600

    LibraryScreen {
        id: libraryScreen
        library: sceneLibrary
        Component.onCompleted: open(scene.fixture.key, null)
    }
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
    AwayPage {
        y: bar.height + 1
        width: parent.width
        height: parent.height - y
        screen: libraryScreen
    }
}
