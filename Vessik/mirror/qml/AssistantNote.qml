import QtQuick
import Vessik.Look
import Vessik.Mirror

// The assistant's few words about the gaps: the mascot's head beside a paper bubble, signed by
// where the words came from, glowing as the agent or as code.
Item {
    id: note
    property var model
    readonly property var answer: model.explanation
    readonly property bool live: { Trace.moments; return Trace.hasLiveMoment("agent", "mirror.words") }

    implicitHeight: Math.max(32, bubble.implicitHeight)

    Item {
        id: head
        width: 32
        height: 32
        clip: true
        Accessible.ignored: true
        Rectangle {
            anchors.fill: parent
            radius: 16
            color: Colors.surfaceRaised
        }
        // Only the figure's upper part shows: the head is cut to the square, then the circle.
        VessikFigure {
            x: (32 - 44) / 2
            y: 0
            figureWidth: 44
            look: note.model.look
            LayoutCheck.mayOverflow: true
        }
        // The head reads as a 32-point circle on the sheet's background.
        CircleMask {
            objectName: "headMask"
            anchors.fill: parent
            color: Colors.canvas
        }
    }
    Item {
        id: bubble
        x: 40
        width: note.width - 40
        implicitHeight: words.implicitHeight + 24
        height: implicitHeight
        RoundedBox {
            anchors.fill: parent
            radius: 12
            color: Colors.paper
        }
        Column {
            id: words
            x: 12
            y: 12
            width: bubble.width - 24
            spacing: 4
            Text {
                width: parent.width
                text: note.answer ? note.answer.text : ""
                textFormat: Text.PlainText
                font: Type.body
                color: Colors.paperInk
                wrapMode: Text.Wrap
            }
            Text {
                text: note.answer ? note.answer.signature : ""
                textFormat: Text.PlainText
                font: Type.caption
                color: Colors.paperInkDim
            }
        }
        DemoGlow {
            anchors.fill: parent
            radius: 12
            tag: true
            worker: note.answer ? note.answer.worker : ""
            live: note.live
        }
    }
}
