import QtQuick
import QtQuick.Controls
import Vessik.Look
import Vessik.RunWindow

// The run's library notes: waiting, looking or writing with the counts, saved (with "Show"),
// failed (with "Try again"), or off (with "Write library notes"). `notes` is the run's
// notesState ({kind, …}).
Column {
    id: panel
    property var notes: ({ "kind": "idle" })
    signal act(string action)

    readonly property var words: HandBackRules.notesPanel(notes)
    spacing: 6

    Text {
        text: "LIBRARY NOTES"
        font: Type.font("JetBrainsMono-SemiBold", 10, 1.9)
        color: Colors.inkDim
    }
    Text {
        objectName: "notesText"
        width: panel.width
        text: panel.words.text
        font: panel.words.digits ? Type.font("JetBrainsMono-Regular", Type.caption.pixelSize)
                                 : Type.caption
        color: panel.words.textDim ? Colors.inkDim : Colors.ink
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    Text {
        visible: panel.words.second === "text"
        width: panel.width
        text: panel.words.second === "text" ? panel.words.secondText : ""
        font: Type.caption
        color: Colors.inkDim
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    AbstractButton {
        objectName: "notesLink"
        visible: panel.words.second === "link"
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: visible ? panel.words.secondText : ""
        onClicked: panel.act(panel.words.secondAction)
        contentItem: Text {
            text: panel.words.secondText
            textFormat: Text.PlainText
            font: Type.caption
            color: Colors.brassInk
        }
        background: Item {}
    }
    GhostButton {
        objectName: "writeNotes"
        visible: panel.words.second === "button"
        small: true
        text: panel.words.second === "button" ? panel.words.secondText : ""
        focusPolicy: Qt.StrongFocus
        VessikToolTip {
            visible: parent.hovered
            text: panel.words.help
        }
        onClicked: panel.act(panel.words.secondAction)
    }
}
