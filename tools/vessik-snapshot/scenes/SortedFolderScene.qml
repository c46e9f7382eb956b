import QtQuick
import Vessik.Library
import Vessik.RunWindow

// The sorted folder view of the fixture's open folder, at --size.
Item {
    id: scene
    property var fixture
    property var calls: []
    readonly property bool fillsSize: true
    implicitWidth: 1200
    implicitHeight: 800

    Component.onCompleted: DeskEnvironment.drawsScrollContent = !!scene.fixture.drawsScrollContent

    SortedShootView {
        anchors.fill: parent
        model: sceneFolder
    }
}
