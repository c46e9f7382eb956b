import QtQuick
import Vessik.Library
import Vessik.RunWindow

// One tile of the opened folder, drawn with an 8-point margin.
Item {
    id: scene
    property var fixture
    property var calls: []
    implicitWidth: tile.implicitWidth + 16
    implicitHeight: tile.implicitHeight + 16

    Component.onCompleted: DeskEnvironment.drawsScrollContent = !!scene.fixture.drawsScrollContent

    ClipTile {
        id: tile
        x: 8
        y: 8
        model: sceneFolder
        path: scene.fixture.path !== undefined ? scene.fixture.path : ""
        rowID: scene.fixture.rowID !== undefined ? scene.fixture.rowID : ""
        hovering: !!scene.fixture.hovering
    }
}
