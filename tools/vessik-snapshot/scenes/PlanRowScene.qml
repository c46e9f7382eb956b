import QtQuick
import Vessik.Look
import Vessik.Sorting

// One plan row; a rename is recorded as the sorter would receive it.
Rectangle {
    id: scene
    property var fixture: ({})
    color: Colors.canvas
    implicitWidth: fixture.width || 480
    implicitHeight: row.implicitHeight + 16
    FakeFolderSorter { id: sorter }
    PlanRow {
        id: row
        objectName: "row"
        x: 16
        y: 8
        width: scene.width - 32
        row: scene.fixture.row || ({})
        rename: function (name) { sorter.renameCollection(row.row.id || "", name) }
    }
}
