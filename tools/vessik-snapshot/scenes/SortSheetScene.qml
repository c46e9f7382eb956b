import QtQuick
import Vessik.Look
import Vessik.Sorting

// The sort sheet over a stand-in sorter and board, as the main window shows it: at the middle of
// the window (--size), no larger than it, or alone at its own size.
Item {
    id: scene
    property var fixture: ({})
    readonly property bool fillsSize: true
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
        anchors.centerIn: parent
        width: Math.min(implicitWidth, scene.width)
        height: Math.min(implicitHeight, scene.height)
        sorter: sorter
        drawsScrollContent: scene.fixture.drawsScrollContent === undefined ? true
                                                                          : !!scene.fixture.drawsScrollContent
        close: function () { sorter.note("call: close()") }
    }
}
