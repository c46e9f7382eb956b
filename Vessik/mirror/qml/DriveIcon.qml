import QtQuick
import Vessik.Look

// The chosen drive's picture at 48 × 48: the drive symbol in the secondary text colour.
Item {
    property string url: ""
    implicitWidth: 48
    implicitHeight: 48
    Accessible.ignored: true
    Symbol {
        anchors.fill: parent
        name: "externaldrive"
        size: 44
        color: Colors.inkDim
    }
}
