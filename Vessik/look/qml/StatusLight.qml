import QtQuick
import Vessik.Look

// The drive tile's round light: steady, or while `live` swinging between full and 0.35 opacity,
// eased in and out, 0.5 s each way, timed by the Clock.
Item {
    id: light
    property color color: Colors.lineStrong
    property bool live: false
    property bool reduceMotion: ReduceMotion.on
    property real start: 0
    // Only while it can be seen: a hidden light reads no time.
    readonly property bool pulsing: live && !reduceMotion && visible
    // 0 at full opacity, 1 at the faint end.
    readonly property real dimness: {
        if (!pulsing)
            return 0
        const t = Math.max(0, Clock.now - start) / 0.5
        const leg = Math.floor(t)
        const u = t - leg
        const eased = u * u * (3 - 2 * u)
        return leg % 2 === 0 ? eased : 1 - eased
    }

    implicitWidth: 8
    implicitHeight: 8
    Accessible.ignored: true
    onPulsingChanged: if (pulsing) start = Clock.now
    Component.onCompleted: start = Clock.now

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: light.color
        opacity: 1 - 0.65 * light.dimness
    }
}
