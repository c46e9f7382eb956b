import QtQuick
import Vessik.Look
import Vessik.Mirror

// The arrows between the drive cards over a stand-in model.
Item {
    id: scene
    property var fixture: ({})
    implicitWidth: 52
    implicitHeight: arrows.implicitHeight
    FakeMirrorModel {
        id: fake
        fixture: scene.fixture.mirror || {}
    }
    ArrowColumn {
        id: arrows
        model: fake
    }
}
