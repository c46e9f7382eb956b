import QtQuick
import Vessik.Look

// A drive tile built from the fixture's fields.
Item {
    id: scene
    property var fixture: ({})
    implicitWidth: 220 + 16
    implicitHeight: tile.implicitHeight + 16
    DriveTile {
        id: tile
        x: 8
        y: 8
        width: 220
        state: ({
            label: scene.fixture.label !== undefined ? scene.fixture.label : "Blue drive",
            meta: scene.fixture.meta !== undefined ? scene.fixture.meta : "1.2 TB free",
            tone: scene.fixture.tone !== undefined ? scene.fixture.tone : "ready",
            progress: scene.fixture.progress !== undefined ? scene.fixture.progress : 0,
            note: scene.fixture.note !== undefined ? scene.fixture.note : "",
            count: scene.fixture.count !== undefined ? scene.fixture.count : "",
            dashed: scene.fixture.dashed === true
        })
    }
}
