import QtQuick
import Vessik.Look

// A plain element with the trace's glow over it.
Item {
    property var fixture: ({})
    implicitWidth: 280
    implicitHeight: 140
    Component.onCompleted: Trace.isOn = fixture.traceOn !== undefined ? fixture.traceOn : true

    Rectangle {
        id: element
        x: 40
        y: 40
        width: 200
        height: 60
        radius: glow.radius
        color: Colors.surfaceRaised
    }
    DemoGlow {
        id: glow
        anchors.fill: element
        worker: fixture.worker !== undefined ? fixture.worker : "code"
        live: fixture.live !== undefined ? fixture.live : false
        tag: fixture.tag !== undefined ? fixture.tag : true
        radius: fixture.radius !== undefined ? fixture.radius : 12
    }
}
