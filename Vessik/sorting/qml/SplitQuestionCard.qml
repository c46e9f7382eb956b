import QtQuick
import Vessik.Look
import Vessik.Sorting

// The one question before the rows: split the main collection by month, by year, or keep it as
// one row. Return answers by month (the sheet has no make button while it is open).
Rectangle {
    id: card
    property var sorter
    readonly property var question: sorter.question

    implicitHeight: content.implicitHeight + 24
    radius: 12
    color: Qt.rgba(Colors.warnAmber.r, Colors.warnAmber.g, Colors.warnAmber.b, 0.1)

    function answer(period) { card.sorter.answer(period) }

    Column {
        id: content
        x: 12
        y: 12
        width: card.width - 24
        spacing: 8
        Text {
            text: "ONE QUESTION FIRST"
            font: Type.font("JetBrainsMono-SemiBold", 10, 1.9)
            color: Colors.warnAmber
        }
        Text {
            width: parent.width
            text: card.question ? SortWords.question(card.question, card.sorter.folderName) : ""
            textFormat: Text.PlainText
            font: Type.body
            color: Colors.ink
            wrapMode: Text.Wrap
        }
        PrimaryButton {
            objectName: "months"
            small: true
            text: card.question ? SortWords.monthsLabel(card.question.months) : ""
            onClicked: card.answer("month")
        }
        Text {
            width: parent.width
            text: "Recommended: find \"the one from last spring\" by its month."
            font: Type.caption
            color: Colors.inkDim
            wrapMode: Text.Wrap
        }
        Row {
            spacing: 8
            GhostButton {
                objectName: "years"
                small: true
                visible: text !== ""
                text: card.question ? SortWords.yearsLabel(card.question.years) : ""
                onClicked: card.answer("year")
            }
            GhostButton {
                objectName: "keep"
                small: true
                text: "Keep as one row"
                onClicked: card.answer("none")
            }
        }
    }
}
