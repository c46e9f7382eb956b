import QtQuick
import Vessik.Look
import Vessik.RunWindow
import Vessik.RunFake

// The plan column over a fake run on the column's surface, "width" wide (420 unless given);
// "changing" opens a row's panel ("to", "filed" or "names"), "allChecks" shows every check.
Item {
    id: scene
    property var fixture: ({})
    readonly property QtObject run: fake
    readonly property real columnWidth: fixture.width !== undefined ? fixture.width : 420
    readonly property bool panelOpen: typeof fixture.changing === "string"
    implicitWidth: columnWidth + 32 + (panelOpen ? 380 : 0)
    implicitHeight: fixture.height !== undefined ? fixture.height
                    : Math.max(column.implicitHeight + 32, panelOpen ? 760 : 0)

    FakeRunModel { id: fake }
    RoundedBox {
        x: 0
        y: 0
        width: scene.columnWidth + 32
        height: scene.height
        radius: 16
        color: Colors.surface
        borderColor: Colors.hairline
        borderWidth: 1
    }
    PlanColumn {
        id: column
        x: 16
        y: 16
        width: scene.columnWidth
        run: fake
        allChecks: scene.fixture.allChecks === true
    }
    function runReady() {
        if (scene.panelOpen)
            column.changing = scene.fixture.changing
    }
}
