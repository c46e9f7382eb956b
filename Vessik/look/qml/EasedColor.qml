import QtQuick
import Vessik.Look

// A colour that eases to `target` along a shared motion, timed by the Clock (so tests and
// snapshots can step it). The first value is taken at once.
QtObject {
    id: eased
    property color target
    property string motion: "hoverEase"
    readonly property color value: Qt.rgba(from.r + (to.r - from.r) * progress,
                                           from.g + (to.g - from.g) * progress,
                                           from.b + (to.b - from.b) * progress,
                                           from.a + (to.a - from.a) * progress)
    property color from: target
    property color to: target
    property real start: 0
    property bool settled: true
    readonly property real progress: settled ? 1 : Motions.progress(motion, Clock.now - start)

    function settle() {
        if (Clock.now - start >= Motions.duration(motion) / 1000)
            settled = true
    }

    onTargetChanged: {
        if (Qt.colorEqual(target, to))
            return
        from = value
        to = target
        start = Clock.now
        // With no motion (reduce motion) it is there at once and watches no clock.
        settled = Motions.duration(motion) <= 0
    }
    onProgressChanged: {
        // Settled after this change, not inside it: progress reads settled.
        if (!settled && Clock.now - start >= Motions.duration(motion) / 1000)
            Qt.callLater(eased.settle)
    }
}
