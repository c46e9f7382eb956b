import QtQuick
import Vessik.Look
import Vessik.RunWindow
import Vessik.RunFake

// The Carry column's content over a fake run, "width" wide (480 unless given); "peek" the
// column the user opened again.
Item {
    id: scene
    property var fixture: ({})
    readonly property QtObject run: fake
    implicitWidth: content.width + 32
    implicitHeight: Math.max(content.implicitHeight + 32, 240)

    FakeRunModel { id: fake }
    DeskState {
        id: desk
        run: fake
    }
    // Once the run is set: its stage would clear an earlier peek.
    function runReady() {
        desk.peek = scene.fixture.peek !== undefined ? scene.fixture.peek : null
    }
    CarryContent {
        id: content
        x: 16
        y: 16
        width: scene.fixture.width !== undefined ? scene.fixture.width : 480
        desk: desk
    }
}
