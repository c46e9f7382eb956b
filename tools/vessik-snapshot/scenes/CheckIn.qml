import QtQuick
import Vessik.Look
import Vessik.RunWindow
import Vessik.RunFake

// The Check in column's content over a fake run, "width" wide (260 unless given).
Item {
    id: scene
    property var fixture: ({})
    readonly property QtObject run: fake
    implicitWidth: content.width + 32
    implicitHeight: content.implicitHeight + 32

    FakeRunModel { id: fake }
    DeskState { id: desk; run: fake }
    CheckInContent {
        id: content
        x: 16
        y: 16
        width: scene.fixture.width !== undefined ? scene.fixture.width : 260
        desk: desk
    }
}
