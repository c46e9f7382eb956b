import QtQuick
import Vessik.Look

Item {
    id: scene
    property var fixture: ({})
    readonly property bool fillsWidth: fixture.width === undefined
    implicitWidth: fixture.width !== undefined ? fixture.width : 360
    implicitHeight: note.implicitHeight
    ICloudNote {
        id: note
        width: scene.width > 0 ? scene.width : scene.implicitWidth
        text: fixture.text !== undefined ? fixture.text
              : "Photos kept only in iCloud stay there: back up the phone's own copies."
    }
}
