import QtQuick
import Vessik.Look
import QtQuick.Templates as T

// The kit's scroll bar: a 6-point rounded thumb in `inkDim`, shown whenever the view holds more
// than it shows (not only while it moves), so the reader can see there is more below. Attached
// inside a Flickable it lies on the content's edge, so views leave it `gutter` points there, or
// place it beside the view themselves (assigned to ScrollBar.vertical from outside the Flickable,
// it keeps its own place).
T.ScrollBar {
    id: bar
    readonly property real gutter: 10
    policy: T.ScrollBar.AsNeeded
    padding: 2
    minimumSize: 0.1
    hoverEnabled: true
    visible: policy === T.ScrollBar.AlwaysOn || (policy === T.ScrollBar.AsNeeded && size < 1)
    implicitWidth: orientation === Qt.Vertical ? 6 + leftPadding + rightPadding : 60
    implicitHeight: orientation === Qt.Horizontal ? 6 + topPadding + bottomPadding : 60
    Accessible.role: Accessible.ScrollBar

    contentItem: Rectangle {
        implicitWidth: 6
        implicitHeight: 6
        radius: 3
        color: Colors.inkDim
        opacity: bar.pressed ? 0.7 : bar.hovered ? 0.55 : 0.35
    }
}
