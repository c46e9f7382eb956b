import QtQuick
import Vessik.Look

// One note of the preview: its tone, its title over its detail; a rule along the top. Read as
// one element.
Item {
    id: row
    property var note: ({})
    width: parent ? parent.width : 240
    implicitHeight: words.implicitHeight + 12
    height: implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: [note.title || "", note.detail || ""].filter(t => t.length > 0).join(", ")

    Rectangle { width: parent.width; height: 1; color: Colors.hairline }
    ToneIcon {
        id: icon
        y: 6 + 1
        tone: row.note.tone || "info"
    }
    NoteText {
        id: words
        x: icon.width + 8
        y: 6
        width: row.width - x
        title: row.note.title || ""
        noteDetail: row.note.detail || ""
    }
}
