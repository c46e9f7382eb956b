import QtQuick
import Vessik.Look

Item {
    id: scene
    property var fixture: ({})
    readonly property bool fillsWidth: fixture.width === undefined
    implicitWidth: fixture.width !== undefined ? fixture.width : 258
    implicitHeight: 18
    SpeedTrain {
        width: scene.width > 0 ? scene.width : scene.implicitWidth
        progress: scene.fixture.progress
    }
}
