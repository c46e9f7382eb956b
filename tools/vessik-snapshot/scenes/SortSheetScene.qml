import QtQuick
import Vessik.Look
import Vessik.Sorting

// The sort sheet at its own size over a stand-in sorter and board.
Item {
    id: scene
    property var fixture: ({})
    implicitWidth: sheet.implicitWidth
    implicitHeight: sheet.implicitHeight
    FakeHubBoard {
        id: board
        fixture: scene.fixture.board || {}
    }
    FakeFolderSorter {
        id: sorter
        objectName: "sorter"
        hub: board
        fixture: scene.fixture.sorter || {}
    }
    FolderSortSheet {
        id: sheet
        width: implicitWidth
        height: implicitHeight
        sorter: sorter
        drawsScrollContent: scene.fixture.drawsScrollContent === undefined ? true
                                                                          : !!scene.fixture.drawsScrollContent
        close: function () { sorter.note("call: close()") }
    }
}
