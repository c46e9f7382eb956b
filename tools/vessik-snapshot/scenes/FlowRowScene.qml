import QtQuick
import Vessik.Look
import Vessik.Tidy

// Brass boxes of the given sizes in the tidy window's flow row; without a width the row takes
// one line. The scene's size is the size the row measured.
Item {
    id: scene
    property var fixture: ({})
    readonly property var items: fixture.items !== undefined ? fixture.items
                                                             : [[50, 20], [50, 20], [50, 30]]
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    FlowRow {
        id: row
        Component.onCompleted: {
            if (scene.fixture.width !== undefined)
                width = scene.fixture.width
        }
        spacing: scene.fixture.spacing !== undefined ? scene.fixture.spacing : 6
        Repeater {
            model: scene.items
            Rectangle {
                implicitWidth: Math.min(Math.max(0, Number(modelData[0]) || 0), 100000)
                implicitHeight: Math.min(Math.max(0, Number(modelData[1]) || 0), 100000)
                color: Colors.brass
                border.color: Colors.ink
                border.width: 1
            }
        }
    }
}
