import QtQuick
import QtQuick.Window
import Vessik.Look

// The drawn mascot at `figureWidth` (its height is 4/3 of that), with its motions: pop, jump,
// breathing and walk on the whole figure, the salute on the right arm, the tip on the hat.
// Under reduced motion one-shots are off, loops hold still and the salute moves at once.
Item {
    id: figure
    property vessikLook look: Mascot.firstRunLook
    property bool asleep: false
    property real figureWidth: 120
    property int jumpTrigger: 0
    property int tipTrigger: 0
    property int popTrigger: 0
    property bool saluting: false
    property bool walking: false

    readonly property bool reduceMotion: ReduceMotion.on
    readonly property real figureHeight: figureWidth * 160 / 120
    readonly property real pixelRatio: Screen.devicePixelRatio || 1

    implicitWidth: Math.max(0, figureWidth) || 0
    implicitHeight: Math.max(0, figureHeight) || 0

    Accessible.role: Accessible.Graphic
    Accessible.name: Mascot.label(look, asleep)

    MotionPlayer { id: pop; motion: "pop"; trigger: figure.popTrigger; enabled: !figure.reduceMotion }
    MotionPlayer { id: jump; motion: "jump"; trigger: figure.jumpTrigger; enabled: !figure.reduceMotion }
    MotionPlayer { id: tip; motion: "tip"; trigger: figure.tipTrigger; enabled: !figure.reduceMotion }
    // A breath at rest: on the resting clock, and only while the figure can be seen.
    MotionPlayer {
        id: breathe
        motion: "breathe"
        resting: true
        active: figure.asleep && !figure.reduceMotion && figure.visible
    }
    MotionPlayer { id: walk; motion: "walk"; active: figure.walking && !figure.reduceMotion }
    EasedNumber {
        id: arm
        motion: "springy"
        target: figure.saluting ? -160 : 0
    }

    FigureDrawing {
        id: drawing
        width: figure.implicitWidth
        height: figure.implicitHeight
        look: figure.look
        asleep: figure.asleep
        armAngle: arm.value
        tipAngle: tip.values.angle
        tipX: tip.values.x
        tipY: tip.values.y
        opacity: pop.values.opacity
        Accessible.ignored: true

        // Innermost first: pop, jump, breathing, walk. Anchors are the figure's own frame.
        transform: [
            Scale {
                origin.x: drawing.width / 2
                origin.y: drawing.height / 2
                xScale: pop.values.scale
                yScale: pop.values.scale
            },
            Translate { y: pop.values.y },
            Rotation {
                origin.x: drawing.width / 2
                origin.y: drawing.height
                angle: jump.values.angle
            },
            Scale {
                origin.x: drawing.width / 2
                origin.y: drawing.height
                yScale: jump.values.scaleY
            },
            Translate { y: jump.values.y },
            // Whole device pixels: the breath is 2 points deep, so the figure is drawn again
            // only when it has moved a pixel.
            Translate {
                y: Math.round(breathe.values.value * figure.pixelRatio) / figure.pixelRatio
            },
            Translate { y: -5 * walk.values.value },
            Rotation {
                origin.x: drawing.width / 2
                origin.y: drawing.height
                angle: -2 * walk.values.value
            }
        ]
    }
}
