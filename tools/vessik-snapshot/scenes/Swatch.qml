import QtQuick
import Vessik.Look

// One colour filling a 40 × 40 square: a palette name or "<outfit>.color|lighter|darker".
Item {
    property var fixture: ({})
    implicitWidth: 40
    implicitHeight: 40
    Rectangle {
        anchors.fill: parent
        color: Colors.named(fixture.color !== undefined ? fixture.color : "brass")
    }
}
