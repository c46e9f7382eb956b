import QtQuick
import Vessik.Library
import Vessik.Look
import Vessik.RunWindow

// One collection row of the fixture's open folder, by the collection's id.
Item {
    id: scene
    property var fixture
    property var calls: []
    readonly property var folder: sceneFolder
    readonly property var shown: {
        const row = folder ? folder.rows.rowOf(scene.fixture.id) : ({})
        return row.rowID !== undefined ? row : null
    }
    readonly property string fixtureError: shown === null ? "key id: no visible collection has this id"
                                                          : ""
    width: fixture.width !== undefined ? fixture.width : 1000
    implicitHeight: row.implicitHeight

    Component.onCompleted: DeskEnvironment.drawsScrollContent = !!scene.fixture.drawsScrollContent

    Rectangle {
        anchors.fill: parent
        color: Colors.canvas
    }
    CollectionRow {
        id: row
        width: scene.width
        height: implicitHeight
        model: scene.folder
        row: scene.shown || ({})
    }
}
