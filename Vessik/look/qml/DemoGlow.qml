import QtQuick
import Vessik.Look

// The glow over an element that a step works on: a border and a soft shadow in the worker's
// colour, pulsing while the step is live. Place it over the element (anchors.fill); it takes no
// clicks and is hidden from accessibility. Shows nothing while the trace is off or without a
// worker.
Item {
    id: glow
    property string worker: ""   // "code", "agent", or "" for none
    property bool live: false
    property real radius: 0
    property bool tag: false

    readonly property bool shown: Trace.isOn && worker !== ""
    // Only while it can be seen (a glow inside a hidden view reads no time).
    readonly property bool pulsing: shown && live && !ReduceMotion.on && visible
    // Reads the clock only while it pulses, so a still glow costs nothing after it is drawn.
    readonly property real strokeOpacity: pulsing
        ? (Math.sin(2 * Math.PI * Clock.now / 1.6) * 0.5 + 0.5) * 0.55 + 0.45
        : 0.55
    readonly property real shadowOpacity: live ? 0.9 * strokeOpacity : 0.35
    readonly property real shadowBlur: live ? 16 * strokeOpacity : 7
    readonly property color tint: worker === "agent" ? Colors.agentMagenta : Colors.codeCyan

    visible: shown
    enabled: false
    Accessible.ignored: true

    // The shadow: rings fading outward to the blur radius, under the border.
    Repeater {
        model: 6
        Rectangle {
            readonly property real spread: glow.shadowBlur * (index + 1) / 6
            x: -spread
            y: -spread
            width: glow.width + 2 * spread
            height: glow.height + 2 * spread
            radius: glow.radius + spread
            color: "transparent"
            border.width: glow.shadowBlur / 6 + 0.5
            border.color: glow.tint
            opacity: glow.shadowOpacity * (1 - index / 6) / 3
        }
    }
    RoundedBox {
        id: border
        anchors.fill: parent
        radius: glow.radius
        color: "transparent"
        borderColor: Qt.rgba(glow.tint.r, glow.tint.g, glow.tint.b, glow.strokeOpacity)
        borderWidth: 1.5
    }
    DemoTag {
        visible: glow.tag
        worker: glow.worker === "agent" ? "agent" : "code"
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.top: parent.top
        anchors.topMargin: -8
    }
}
