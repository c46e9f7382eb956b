import QtQuick
import Vessik.Look
import Vessik.RunWindow

// One landed folder's row: "folder", "count", "new" (absent for none), "hovering", "width".
Item {
    id: scene
    property var fixture: ({})
    implicitWidth: (fixture.width !== undefined ? fixture.width : 360) + 32
    implicitHeight: row.implicitHeight + 32

    LandedFolderRow {
        id: row
        x: 16
        y: 16
        width: scene.implicitWidth - 32
        folder: scene.fixture.folder !== undefined ? scene.fixture.folder : ""
        count: scene.fixture.count !== undefined ? scene.fixture.count : 0
        newCount: scene.fixture["new"]
        hovering: scene.fixture.hovering === true
    }
}
