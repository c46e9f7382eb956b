import QtQuick
import Vessik.Look

// What the carry did, in two lines: copied and checked (or moved and logged), and how many.
Column {
    id: tally
    property var tidier
    readonly property var lines: tidier.planView.tally || []
    objectName: "HandBackTally"
    spacing: 4

    Repeater {
        model: tally.lines
        Text {
            width: tally.width
            text: modelData
            textFormat: Text.PlainText
            // The folded column is narrow: the lines wrap rather than lose their ends.
            wrapMode: Text.Wrap
            font: index === 0 ? Type.smallStrong : Type.caption
            color: index === 0 ? Colors.ink : Colors.inkDim
        }
    }
}
