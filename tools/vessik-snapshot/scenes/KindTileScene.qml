import QtQuick
import Vessik.Library

// The kind tile of the fixture's library with this name.
Item {
    id: scene
    property var fixture
    property var calls: []
    width: (fixture.width !== undefined ? fixture.width : 260) + 16
    implicitHeight: 52 + 16

    LibraryScreen {
        id: libraryScreen
        library: sceneLibrary
    }
    readonly property var kind: libraryScreen.kinds.find(k => k.name === scene.fixture.name) || null
    KindTile {
        x: 8
        y: 8
        width: scene.width - 16
        visible: scene.kind !== null
        name: scene.kind ? scene.kind.name : ""
        folders: scene.kind ? scene.kind.folders : ""
        items: scene.kind ? scene.kind.items : ""
        action: function () {
            if (scene.kind.opens) libraryScreen.open(scene.kind.path, scene.kind.query)
            else libraryScreen.setQuery(scene.kind.query)
        }
    }
}
