import QtQuick
import Vessik.Look
import Vessik.RunWindow

// The landed-folders list: "label", "folders" [[folder, count, new]…], "expanded", "width".
Item {
    id: scene
    property var fixture: ({})
    implicitWidth: (fixture.width !== undefined ? fixture.width : 360) + 32
    implicitHeight: list.implicitHeight + 32

    LandedFoldersList {
        id: list
        x: 16
        y: 16
        width: scene.implicitWidth - 32
        label: scene.fixture.label !== undefined ? scene.fixture.label : "Blue"
        folders: (scene.fixture.folders || []).map(f => ({ "folder": String(f[0]),
                                                            "files": Number(f[1]),
                                                            "newCount": f[2] }))
        expanded: scene.fixture.expanded === true
    }
}
