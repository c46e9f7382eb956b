import QtQuick
import Vessik.Look
import Vessik.Sorting

// The board's view, 340 high, over a stand-in board.
Item {
    id: scene
    property var fixture: ({})
    implicitWidth: fixture.width || 720
    implicitHeight: view.implicitHeight
    FakeHubBoard {
        id: board
        fixture: scene.fixture.board || {}
    }
    HubView {
        id: view
        width: scene.width
        board: board
        total: scene.fixture.total || 0
        caption: scene.fixture.caption || ""
        folder: scene.fixture.folder || ""
    }
}
