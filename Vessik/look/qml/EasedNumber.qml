import QtQuick
import Vessik.Look

// A number that eases to `target` along a shared motion, timed by the Clock.
QtObject {
    id: eased
    property real target
    property string motion: "hoverEase"
    readonly property real value: from + (to - from) * progress
    property real from: target
    property real to: target
    property real start: 0
    property bool settled: true
    readonly property real progress: settled ? 1 : Motions.progress(motion, Clock.now - start)

    function settle() {
        if (Clock.now - start >= Motions.duration(motion) / 1000)
            settled = true
    }

    onTargetChanged: {
        if (target === to)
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
