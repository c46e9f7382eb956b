import QtQuick
import Vessik.Library
import Vessik.Look

// One thumbnail of the tray's stack. It keeps its picture while its file changes, until the new
// file's picture answers.
Item {
    id: thumb
    property string file
    width: 68
    height: 42
    Accessible.ignored: true

    TilePicture {
        anchors.fill: parent
        radius: 4
        placeholder: Colors.surfaceRaised
        file: thumb.file
    }
    RoundedBox {
        anchors.fill: parent
        radius: 4
        borderWidth: 1.5
        borderColor: Colors.inkOnDark
    }
}
