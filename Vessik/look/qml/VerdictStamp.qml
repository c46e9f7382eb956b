import QtQuick
import Vessik.Look

// The verdict as a rubber stamp that lands with a spring (at once under reduced motion); clear
// verdicts tap the haptic performer as it lands. Placed in a slot that keeps its tilt inside.
RotatedSlot {
    id: slot
    property string verdict: "clearCard"
    property int copies: 1
    // Set once, when the stamp comes on screen; a later verdict does not land again.
    property bool landed: false

    readonly property string tone: Verdicts.tone(verdict)
    readonly property color ink: tone === "good" ? Colors.okGreen
                                 : tone === "caution" ? Colors.warnAmber : Colors.badRed
    readonly property bool reduceMotion: ReduceMotion.on
    // 0 before landing, 1 once landed, along stampSpring (or at once).
    readonly property real fall: reduceMotion ? 1 : landing.value

    degrees: -8
    Accessible.role: Accessible.StaticText
    Accessible.name: word.text + ", " + sub.text

    EasedNumber {
        id: landing
        motion: "stampSpring"
        target: slot.landed ? 1 : 0
    }

    Component.onCompleted: {
        landed = true
        if (Verdicts.isClear(verdict))
            Haptics.levelChange()
    }

    Item {
        id: face
        // Natural sizes at full type size; the lines shrink only when given less.
        implicitWidth: Math.max(wordSize.advanceWidth, subSize.advanceWidth) + 36
        implicitHeight: wordSize.height + subSize.height + 4 + 20

        TextMetrics {
            id: wordSize
            text: word.text
            font: word.font
        }
        TextMetrics {
            id: subSize
            text: sub.text
            font: sub.font
        }
        rotation: -8
        scale: 2.6 - 1.6 * slot.fall
        opacity: Math.min(1, Math.max(0, slot.fall))

        RoundedBox {
            anchors.fill: parent
            radius: 10
            color: Colors.stampScrim
            borderColor: slot.ink
            borderWidth: 4
        }
        Column {
            id: column
            x: 18
            y: 10
            width: face.width - 36
            spacing: 4
            Text {
                id: word
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: Verdicts.word(slot.verdict, slot.copies)
                textFormat: Text.PlainText
                font: Type.font("JetBrainsMono-ExtraBold", 26, 1.04)
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 13
                color: slot.ink
                maximumLineCount: 1
            }
            Text {
                id: sub
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: Verdicts.subLine(slot.verdict, slot.copies)
                textFormat: Text.PlainText
                font: Type.font("JetBrainsMono-ExtraBold", 11, 0.88)
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 6
                color: slot.ink
                maximumLineCount: 1
            }
        }
    }
}
