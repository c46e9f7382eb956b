import QtQuick
import Vessik.Library

// A bare mouse layer: what it reports is printed as "event: …" lines.
Item {
    id: scene
    property var fixture: ({})
    property var events: []
    implicitWidth: fixture.width !== undefined ? fixture.width : 168
    implicitHeight: fixture.height !== undefined ? fixture.height : 105
    ClipMouse {
        anchors.fill: parent
        urls: function() { return scene.fixture.urls !== undefined ? scene.fixture.urls : [] }
        onClicked: (shift) => scene.events.push(shift ? "event: click shift" : "event: click")
        onDoubleClicked: scene.events.push("event: double")
        onHovered: (inside) => scene.events.push("event: hover " + inside)
    }
}
