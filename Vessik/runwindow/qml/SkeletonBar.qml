import QtQuick
import Vessik.Look

// A placeholder bar that breathes between full and 0.55 opacity in a 1.8 s cycle on the Clock;
// still at full opacity under reduced motion.
Rectangle {
    id: bar
    property real born: 0
    readonly property bool pulsing: !ReduceMotion.on
    readonly property real phase: pulsing ? ((Clock.now - born) % 1.8 + 1.8) % 1.8 / 0.9 : 0
    readonly property real swing: phase < 1 ? phase : 2 - phase

    implicitWidth: 110
    implicitHeight: 10
    radius: height / 2
    color: Colors.surfaceRaised
    opacity: pulsing ? 1 - 0.45 * (1 - Math.cos(Math.PI * swing)) / 2 : 1
    Component.onCompleted: born = Clock.now
}
