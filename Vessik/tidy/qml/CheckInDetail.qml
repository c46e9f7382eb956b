import QtQuick
import Vessik.Look

// The full check-in screen: the folder and its volume, the reading card while the scan runs,
// what it found, and Fold while the column is opened again.
Column {
    id: detail
    property var tidier
    property var words: ({})
    property bool peek: false
    signal fold()
    spacing: 16

    Column {
        width: parent.width
        spacing: 2
        Text {
            objectName: "volumeLine"
            width: parent.width
            visible: detail.tidier.source.length > 0
            text: detail.words.volumeLine || ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Type.caption
            color: Colors.inkDim
        }
        Text {
            width: parent.width
            text: detail.tidier.sourceName
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font: Type.heading
            color: Colors.ink
        }
    }
    ReadingCard {
        width: parent.width
        height: implicitHeight
        visible: !!detail.words.phase && detail.tidier.stage === "checkIn"
        tidier: detail.tidier
        phase: detail.words.phase || ({})
    }
    Findings {
        width: parent.width
        visible: !!detail.words.findings
        findings: detail.words.findings || ({})
    }
    LinkButton {
        objectName: "fold"
        visible: detail.peek
        text: "Fold"
        onClicked: detail.fold()
    }
}
