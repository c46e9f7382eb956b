import QtQuick
import Vessik.Look
import Vessik.Sorting

// The split question card over a stand-in sorter; Return answers by month.
Rectangle {
    id: scene
    property var fixture: ({})
    color: Colors.canvas
    implicitWidth: fixture.width || 480
    implicitHeight: card.implicitHeight + 32
    focus: true
    Keys.onReturnPressed: sorter.answer("month")
    Keys.onEnterPressed: sorter.answer("month")
    FakeFolderSorter {
        id: sorter
        fixture: scene.fixture.sorter || {}
    }
    SplitQuestionCard {
        id: card
        x: 16
        y: 16
        width: scene.width - 32
        sorter: sorter
    }
}
