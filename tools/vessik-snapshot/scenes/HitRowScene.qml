import QtQuick
import Vessik.Library

// The result row of the fixture's library search with this id.
Item {
    id: scene
    property var fixture
    property var calls: []
    width: (fixture.width !== undefined ? fixture.width : 600) + 16
    implicitHeight: row.implicitHeight + 16

    LibraryScreen {
        id: libraryScreen
        library: sceneLibrary
    }
    readonly property var hit: libraryScreen.hits.find(h => h.id === scene.fixture.id) || null
    HitRow {
        id: row
        x: 8
        y: 8
        width: scene.width - 16
        visible: scene.hit !== null
        thumb: scene.hit ? scene.hit.thumb : ""
        title: scene.hit ? scene.hit.title : ""
        detail: scene.hit ? scene.hit.detail : ""
        open: function () { libraryScreen.open(scene.hit.path, scene.hit.query) }
    }
}
