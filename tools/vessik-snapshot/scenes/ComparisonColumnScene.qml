import QtQuick
import Vessik.Look
import Vessik.Mirror

// A drive's comparison column over a stand-in model.
Item {
    id: scene
    property var fixture: ({})
    readonly property int side: fixture.side || 1
    implicitWidth: fixture.width || 320
    implicitHeight: column.implicitHeight
    Rectangle { anchors.fill: parent; color: Colors.surface }
    FakeMirrorModel {
        id: fake
        fixture: scene.fixture.mirror || {}
    }
    ComparisonColumn {
        id: column
        width: scene.width
        side: scene.side
        card: { fake.revision; return fake.card(scene.side, scene.fixture.allFolders || 0) }
    }
}
