import QtQuick
import Vessik.Look

// The plan's choices in four lines, once the carry has started.
Column {
    id: summary
    property var tidier
    readonly property var lines: tidier.planView.summary || []
    objectName: "OptionSummary"
    spacing: 4

    Repeater {
        model: summary.lines
        Text {
            width: summary.width
            text: modelData
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: index === 0 ? Type.smallStrong : Type.caption
            color: index === 0 ? Colors.ink : Colors.inkDim
        }
    }
}
