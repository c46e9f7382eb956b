import QtQuick
import Vessik.Look
import Vessik.Sorting

// One frame of the board at --time: the destinations, flights (starts on the same clock), the
// counts and the folder as given; animate false draws no planes.
Item {
    id: scene
    property var fixture: ({})
    implicitWidth: fixture.width || 1080
    implicitHeight: fixture.height || 340
    Component.onCompleted: ReduceMotion.on = scene.fixture.animate === false
    FakeHubBoard {
        id: board
        fixture: ({
            destinations: scene.fixture.destinations || [],
            flights: scene.fixture.flights || [],
            seen: scene.fixture.seen || 0,
            landed: !!scene.fixture.landed
        })
    }
    HubView {
        anchors.fill: parent
        board: board
        total: scene.fixture.total || 0
        folder: scene.fixture.folder || ""
    }
}
