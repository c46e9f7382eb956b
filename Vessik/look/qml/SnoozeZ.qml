import QtQuick
import Vessik.Look

// One drifting "z": hidden until its delay has passed on the Clock, then looping every 2.6 s.
Item {
    id: letter
    property real size: 26
    property real delay: 0

    readonly property real visibleOpacity: glyph.opacity
    implicitWidth: glyph.implicitWidth
    implicitHeight: glyph.implicitHeight

    MotionPlayer {
        id: drift
        motion: "snooze"
        delay: letter.delay
        // At rest: on the resting clock, and only while the letter can be seen.
        resting: true
        active: letter.visible
    }

    Text {
        id: glyph
        text: "z"
        font: Type.font("InstrumentSerif-Italic", letter.size)
        color: Colors.inkDim
        opacity: drift.started ? drift.values.opacity : 0
        transform: [
            Scale {
                origin.x: glyph.width / 2
                origin.y: glyph.height / 2
                xScale: drift.values.scale
                yScale: drift.values.scale
            },
            Translate {
                x: drift.values.x
                y: drift.values.y
            }
        ]
    }
}
