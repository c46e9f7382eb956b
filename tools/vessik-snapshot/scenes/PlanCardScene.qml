import QtQuick
import Vessik.Look
import Vessik.Sorting

// The plan card over a stand-in sorter, on the page colour.
Rectangle {
    id: scene
    property var fixture: ({})
    color: Colors.canvas
    implicitWidth: fixture.width || 480
    implicitHeight: card.implicitHeight + 32
    FakeFolderSorter {
        id: sorter
        fixture: scene.fixture.sorter || {}
    }
    SortPlanCard {
        id: card
        x: 16
        y: 16
        width: scene.width - 32
        sorter: sorter
        cloudNote: scene.fixture.cloudNote || ""
        drawsScrollContent: true
    }
}
