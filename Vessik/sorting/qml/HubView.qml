import QtQuick
import Vessik.Look
import Vessik.Sorting

// The sort's board, 340 high, as one element for screen readers: the caption, then each
// destination's name and count.
HubCanvas {
    id: view
    implicitHeight: 340
    Accessible.role: Accessible.Graphic
    Accessible.name: view.accessibleLabel
}
