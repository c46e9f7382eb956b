import QtQuick
import Vessik.Look
import Vessik.FrontDesk

// The last twelve runs, newest first, each on its strip.
Column {
    id: list
    property var runs: []
    readonly property var strips: DeskScreenRules.historyStrips(runs)
    spacing: 12

    Text {
        text: "History"
        font: Type.bodyStrong
        color: Colors.ink
    }
    Text {
        objectName: "noRuns"
        visible: list.strips.length === 0
        text: "No runs yet."
        font: Type.caption
        color: Colors.inkDim
    }
    Repeater {
        model: list.strips
        LastRunStrip {
            required property int index
            required property var modelData
            objectName: "historyStrip" + index
            width: list.width
            facts: modelData
        }
    }
}
