import QtQuick
import Vessik.Look

// Brass boxes of the given sizes in a flow; without a width the flow takes its ideal size.
Item {
    id: scene
    property var fixture: ({})
    readonly property bool fillsWidth: fixture.width === undefined
    readonly property var items: fixture.items !== undefined ? fixture.items
                                                             : [[40, 20], [60, 20], [40, 30]]
    implicitWidth: fixture.width !== undefined ? fixture.width : flow.implicitWidth
    implicitHeight: flow.implicitHeight
    CenteredFlow {
        id: flow
        width: scene.fixture.width !== undefined ? scene.fixture.width
               : (scene.width > 0 ? scene.width : implicitWidth)
        spacing: scene.fixture.spacing !== undefined ? scene.fixture.spacing : 8
        leading: scene.fixture.leading === true
        Repeater {
            model: scene.items
            Rectangle {
                implicitWidth: Math.min(Math.max(0, Number(modelData[0]) || 0), 100000)
                implicitHeight: Math.min(Math.max(0, Number(modelData[1]) || 0), 100000)
                color: Colors.brass
            }
        }
    }
}
