import QtQuick
import Vessik.Library
import Vessik.RunWindow

// The tray of the opened folder's checked files at the width the folder page gives it, with
// room for its shadow.
Item {
    id: scene
    property var fixture
    property var calls: []
    implicitWidth: tray.width + 48
    implicitHeight: tray.implicitHeight + 56

    Component.onCompleted: DeskEnvironment.drawsScrollContent = !!scene.fixture.drawsScrollContent

    SortTray {
        id: tray
        x: 24
        y: 16
        width: Math.max(implicitWidth, 720)
        height: implicitHeight
        model: sceneFolder
    }
}
