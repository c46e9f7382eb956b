import QtQuick
import QtQuick.Dialogs
import Vessik.Look
import Vessik.Tidy

// The receipt of a finished tidy: the dated card with where the files went, the results table
// and the buttons; then the folders still worth splitting, and a way to start over. Everything
// is read from the tidier's hand-back words.
Column {
    id: hand
    property var tidier
    readonly property var words: tidier.handBackView
    readonly property bool undone: !!words.undone
    readonly property alias receiptDialog: dialog
    objectName: "HandBack"
    spacing: 16

    // Paths to file URLs and back, one component at a time, so spaces and "#" survive.
    function localPath(url) {
        return decodeURIComponent(String(url).replace(/^file:\/\//, ""))
    }
    function saveReceipt() {
        dialog.selectedFile = encodeURIComponent(hand.words.receiptName || "Tidied .txt")
        dialog.open()
    }

    Rectangle {
        objectName: "receiptCard"
        width: parent.width
        height: card.implicitHeight + 40
        radius: 12
        color: Colors.surface
        border.width: 1
        border.color: Colors.hairline

        Column {
            id: card
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 12

            SectionHeading {
                objectName: "caption"
                width: parent.width
                heading: hand.words.caption || ""
            }
            Text {
                objectName: "headline"
                width: parent.width
                text: hand.words.headline || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Type.title
                color: Colors.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                objectName: "undoneLine"
                visible: hand.undone
                width: parent.width
                text: "The folders Vessik made are gone, and the ones it emptied are back."
                wrapMode: Text.Wrap
                font: Type.small
                color: Colors.inkDim
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Item {
                id: confirmed
                objectName: "confirmation"
                readonly property var line: hand.words.confirmation || ({})
                visible: !hand.undone
                width: parent.width
                height: visible ? confirmText.implicitHeight : 0
                Accessible.role: Accessible.StaticText
                Accessible.name: confirmText.text
                Symbol {
                    id: confirmIcon
                    y: 1
                    width: 14
                    height: 14
                    size: 13
                    name: confirmed.line.ok ? "checkmark.circle.fill" : "exclamationmark.triangle.fill"
                    color: confirmText.color
                    Accessible.ignored: true
                }
                Text {
                    id: confirmText
                    x: confirmIcon.width + 6
                    width: parent.width - x
                    text: confirmed.line.text || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Type.small
                    color: confirmed.line.ok ? Colors.okGreen : Colors.warnAmber
                    Accessible.ignored: true
                }
            }
            Column {
                objectName: "results"
                visible: !hand.undone
                width: parent.width
                Repeater {
                    model: hand.undone ? [] : (hand.words.rows || [])
                    ResultRow { result: modelData }
                }
            }
            // Wraps like words: the column can be narrower than the three buttons.
            FlowRow {
                objectName: "buttons"
                width: parent.width
                spacing: 8
                StyledButton {
                    objectName: "show"
                    small: true
                    text: "Show in the file manager"
                    onClicked: hand.tidier.revealTidied()
                }
                StyledButton {
                    objectName: "undo"
                    visible: !!hand.words.showUndo
                    small: true
                    buttonStyle: "ghost"
                    text: hand.words.undoTitle || "Undo"
                    enabled: !hand.tidier.undoing
                    onClicked: hand.tidier.undo()
                }
                StyledButton {
                    objectName: "saveReceipt"
                    small: true
                    buttonStyle: "ghost"
                    text: "Save the receipt…"
                    onClicked: hand.saveReceipt()
                }
            }
        }
    }

    Column {
        id: split
        objectName: "split"
        readonly property var block: hand.words.split || ({})
        visible: !hand.undone
        width: parent.width
        spacing: 6
        SectionHeading { heading: split.block.caption || "" }
        Repeater {
            model: split.visible ? (split.block.rows || []) : []
            SplitRow {
                objectName: "splitRow" + index
                folder: modelData
                onRefine: hand.tidier.refineTidied(modelData.folder)
            }
        }
        LinkButton {
            objectName: "refineAnother"
            text: split.block.button || ""
            onClicked: hand.tidier.refineTidied(null)
        }
    }

    LinkButton {
        objectName: "tidyAnother"
        text: "Tidy another folder…"
        onClicked: {
            hand.tidier.startOver();
            hand.tidier.chooseFolder();
        }
    }

    FileDialog {
        id: dialog
        // The window showing this screen, once it has one.
        parentWindow: hand.Window.window
        fileMode: FileDialog.SaveFile
        nameFilters: ["Plain text (*.txt)"]
        defaultSuffix: "txt"
        onAccepted: hand.tidier.saveReceipt(hand.localPath(selectedFile))
    }
}
