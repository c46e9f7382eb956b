import QtQuick
import Vessik.Look

Item {
    id: scene
    property var fixture: ({})
    readonly property bool fillsWidth: fixture.width === undefined
    implicitWidth: fixture.width !== undefined ? fixture.width : 258
    implicitHeight: 18
    // The speed lines run up to 20 points past either end of the rail: the scene leaves them
    // that room.
    SpeedTrain {
        x: 20
        width: Math.max(0, (scene.width > 0 ? scene.width : scene.implicitWidth) - 40)
        progress: scene.fixture.progress
    }
}
