import QtQuick
import Vessik.Look
import Vessik.Mirror

// One drive card over a stand-in model.
Item {
    id: scene
    property var fixture: ({})
    implicitWidth: fixture.width || 340
    implicitHeight: card.implicitHeight
    FakeMirrorModel {
        id: fake
        fixture: Object.assign({}, scene.fixture.mirror || {}, { volumes: scene.fixture.volumes || {} })
    }
    DriveCard {
        id: card
        width: scene.width
        model: fake
        side: scene.fixture.side || 1
    }
}
