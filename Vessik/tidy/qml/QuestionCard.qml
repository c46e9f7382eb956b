import QtQuick
import Vessik.Look

// The one question a plan may wait on: where files without a capture date go.
RoundedBox {
    id: card
    property var tidier
    property var words: ({})
    radius: 10
    color: Qt.rgba(Colors.warnAmber.r, Colors.warnAmber.g, Colors.warnAmber.b, 0.09)
    borderColor: Qt.rgba(Colors.warnAmber.r, Colors.warnAmber.g, Colors.warnAmber.b, 0.45)
    borderWidth: 1
    implicitHeight: stack.implicitHeight + 32

    Column {
        id: stack
        x: 16
        y: 16
        width: card.width - 32
        spacing: 8
        Row {
            spacing: 6
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "exclamationmark"
                size: 10
                width: 12
                height: 12
                color: Colors.warnAmber
                Accessible.ignored: true
            }
            Text {
                text: "ONE QUESTION FIRST"
                font.family: Type.monoTag.family
                font.pixelSize: 10
                font.weight: Type.monoTag.weight
                font.letterSpacing: 1.9
                color: Colors.warnAmber
            }
        }
        Text {
            width: parent.width
            text: card.words.question || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Type.body
            color: Colors.ink
        }
        Text {
            width: parent.width
            text: "Nothing inside says when they were shot. Their file dates may have changed when they were copied, so those can be wrong."
            wrapMode: Text.Wrap
            font: Type.caption
            color: Colors.inkDim
        }
        Text {
            width: parent.width
            text: card.words.questionList || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.family: "JetBrainsMono-Regular"
            font.pixelSize: 11
            color: Colors.inkDim
        }
        Row {
            spacing: 8
            StyledButton {
                small: true
                text: "Put them in Undated"
                onClicked: card.tidier.undated = "folder"
            }
            StyledButton {
                small: true
                buttonStyle: "ghost"
                text: "Use the file date"
                onClicked: card.tidier.undated = "fileDate"
            }
        }
    }
}
