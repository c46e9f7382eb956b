import QtQuick
import Vessik.Look
import Vessik.RunWindow
import Vessik.RunFake

// The Hand back column's content and footer over a fake run, in a column "width" wide (460
// unless given; the content is 32 narrower). "allFolders" and "allFlags" are the stage's;
// "libraryNotes" the user's setting; "trace" true turns the code-and-agent trace on.
Item {
    id: scene
    property var fixture: ({})
    readonly property QtObject run: fake
    readonly property real columnWidth: fixture.width !== undefined ? fixture.width : 460
    implicitWidth: columnWidth
    implicitHeight: Math.max(footer.y + (footer.visible ? footer.implicitHeight : 0) + 16, 240)

    FakeRunModel { id: fake }
    DeskState {
        id: desk
        run: fake
    }
    function runReady() {
        if (scene.fixture.libraryNotes !== undefined)
            fake.libraryNotesOn = scene.fixture.libraryNotes
        desk.allFolders = scene.fixture.allFolders === true
        desk.allFlags = scene.fixture.allFlags === true
    }
    Component.onCompleted: Trace.isOn = scene.fixture.trace === true

    RoundedBox {
        anchors.fill: parent
        radius: 16
        color: Colors.surface
        borderColor: Colors.hairline
        borderWidth: 1
    }
    HandBackContent {
        id: content
        x: 16
        y: 16
        width: scene.columnWidth - 32
        desk: desk
    }
    HandBackFooter {
        id: footer
        visible: fake.stage === 5 && fake.summary !== undefined && fake.summary !== null
        x: 16
        y: content.y + content.implicitHeight + 12
        width: scene.columnWidth - 32
        desk: desk
    }
}
