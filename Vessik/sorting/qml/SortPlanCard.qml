import QtQuick
import QtQuick.Controls
import Vessik.Look
import Vessik.Sorting

// The plan beside the board: how many files go into how many collections, that nothing moves,
// a stopped sort's line and the files left in iCloud, then the split question or the rows, and
// the sorter's problem at the foot.
Column {
    id: card
    property var sorter
    property string cloudNote: ""
    property bool drawsScrollContent: false

    readonly property var rows: sorter.planRows
    readonly property bool hasQuestion: sorter.question !== null && sorter.question !== undefined
    readonly property string folder: sorter.folderName

    spacing: 12

    Text {
        text: "VESSIK'S PLAN"
        font: Type.font("JetBrainsMono-SemiBold", 10, 1.9)
        color: Colors.inkDim
    }
    Text {
        width: card.width
        visible: card.sorter.hasPlan
        text: SortWords.summary(card.sorter.planFiles, card.rows.length, card.folder)
        textFormat: Text.PlainText
        font: Type.title
        color: Colors.ink
        wrapMode: Text.Wrap
    }
    Text {
        width: card.width
        visible: card.sorter.hasPlan && text !== ""
        text: SortWords.partialLine(card.sorter.partial, card.folder)
        textFormat: Text.PlainText
        font: Type.caption
        color: Colors.ink
        wrapMode: Text.Wrap
    }
    Text {
        width: card.width
        visible: card.sorter.hasPlan
        text: "Nothing moves. Nothing is saved until you say so." + card.cloudNote
        textFormat: Text.PlainText
        font: Type.caption
        color: Colors.inkDim
        wrapMode: Text.Wrap
    }
    SplitQuestionCard {
        width: card.width
        visible: card.sorter.hasPlan && card.hasQuestion
        sorter: card.sorter
    }
    // The rows, at most 300 high: scrolling, or laid out in place and clipped when the host draws
    // scroll content.
    ListView {
        id: list
        objectName: "rows"
        width: card.width
        visible: card.sorter.hasPlan && !card.hasQuestion
        height: Math.min(contentHeight, 300)
        clip: true
        interactive: !card.drawsScrollContent
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: false
        model: visible ? card.rows : []
        ScrollBar.vertical: VessikScrollBar {
            policy: card.drawsScrollContent ? ScrollBar.AlwaysOff : ScrollBar.AsNeeded
        }
        delegate: Column {
            required property var modelData
            width: list.width
            PlanRow {
                width: parent.width
                row: modelData
                drawsScrollContent: card.drawsScrollContent
                rename: function (name) { card.sorter.renameCollection(modelData.id, name) }
            }
            Rectangle {
                width: parent.width
                height: 1
                color: Colors.hairline
            }
        }
    }
    Text {
        width: card.width
        visible: card.sorter.problem !== ""
        text: card.sorter.problem
        textFormat: Text.PlainText
        font: Type.caption
        color: Colors.ink
        wrapMode: Text.Wrap
    }
}
