import QtQuick
import Vessik.Look

// How full a drive is: a thin bar of the share in use, orange above 90 %, gold otherwise.
Item {
    id: gauge
    property real fraction: 0
    property bool warns: false

    implicitHeight: 4
    Accessible.role: Accessible.ProgressBar
    Accessible.name: Math.round(fraction * 100) + "% in use"

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Colors.surfaceRaised
    }
    Rectangle {
        width: parent.width * Math.max(0, Math.min(1, gauge.fraction))
        height: parent.height
        radius: height / 2
        color: gauge.warns ? Colors.warnAmber : Colors.brass
    }
}
