import QtQuick
import Vessik.Look
import Vessik.Mirror

// The chosen drive's picture at 48 × 48: the icon the desktop gives for its folder or volume, or
// the drive symbol in the secondary text colour when there is none or no drive is chosen.
Item {
    id: driveIcon
    property string url: ""
    implicitWidth: 48
    implicitHeight: 48
    Accessible.ignored: true
    FolderIcon {
        id: desktopIcon
        objectName: "desktopIcon"
        anchors.fill: parent
        url: driveIcon.url
        visible: found
    }
    Symbol {
        objectName: "driveSymbol"
        anchors.fill: parent
        visible: !desktopIcon.found
        name: "externaldrive"
        size: 44
        color: Colors.inkDim
    }
}
