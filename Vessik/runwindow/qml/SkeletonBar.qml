import QtQuick
import Vessik.Look

// A placeholder bar that breathes between full and 0.55 opacity in a 1.8 s cycle on the Clock's
// resting time (a few steps a second: the screen waits); still at full opacity under reduced
// motion.
Rectangle {
    id: bar
    property real born: 0
    // Only while it can be seen: a hidden bar reads no time.
    readonly property bool pulsing: !ReduceMotion.on && visible
    readonly property real phase: pulsing ? ((Clock.rest - born) % 1.8 + 1.8) % 1.8 / 0.9 : 0
    readonly property real swing: phase < 1 ? phase : 2 - phase

    implicitWidth: 110
    implicitHeight: 10
    radius: height / 2
    color: Colors.surfaceRaised
    opacity: pulsing ? 1 - 0.45 * (1 - Math.cos(Math.PI * swing)) / 2 : 1
    Component.onCompleted: born = Clock.rest
}
