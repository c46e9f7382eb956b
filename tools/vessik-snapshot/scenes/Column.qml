import QtQuick
import Vessik.Look
import Vessik.RunWindow

// One desk column with placeholder content. "fold": null (none), "open" or "folded".
Item {
    id: scene
    property var fixture: ({})
    implicitWidth: (fixture.width !== undefined ? fixture.width : 300) + 32
    implicitHeight: (fixture.height !== undefined ? fixture.height : 420) + 32

    DeskColumn {
        x: 16
        y: 16
        width: scene.implicitWidth - 32
        height: scene.implicitHeight - 32
        step: scene.fixture.step !== undefined ? scene.fixture.step : 1
        title: scene.fixture.title !== undefined ? scene.fixture.title : "Check in"
        status: scene.fixture.status !== undefined ? scene.fixture.status : ""
        phase: scene.fixture.phase !== undefined ? scene.fixture.phase : "live"
        fold: scene.fixture.fold === "open" || scene.fixture.fold === "folded"
              ? { "open": scene.fixture.fold === "open", "toggle": function () {} } : null
        working: scene.fixture.working === true
        content: Component {
            Column {
                spacing: 8
                Repeater {
                    model: 3
                    Rectangle {
                        width: parent ? parent.width * (1 - index * 0.2) : 0
                        height: 12
                        radius: 6
                        color: Colors.surfaceRaised
                    }
                }
            }
        }
    }
}
