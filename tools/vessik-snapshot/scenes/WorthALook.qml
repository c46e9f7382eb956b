import QtQuick
import Vessik.Look
import Vessik.RunWindow

// The worth-a-look list: "reviewing", "flags" [{path, reason, detail}], "allFlags", "width".
Item {
    id: scene
    property var fixture: ({})
    implicitWidth: (fixture.width !== undefined ? fixture.width : 360) + 32
    implicitHeight: list.implicitHeight + 32

    WorthALookList {
        id: list
        x: 16
        y: 16
        width: scene.implicitWidth - 32
        flags: scene.fixture.flags || []
        reviewing: scene.fixture.reviewing === true
        allFlags: scene.fixture.allFlags === true
    }
}
