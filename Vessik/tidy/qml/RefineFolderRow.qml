import QtQuick
import QtQuick.Templates as T
import Vessik.Look

// One folder of the refine's list: its name (bold when picked) over the split hint, the count of
// its own files at the end; deeper folders step in. Read as one button.
T.AbstractButton {
    id: row
    // The folder list's roles; typed, so that the row's bindings need no script.
    required property string folder
    required property string name
    required property string hint  // "" without one
    required property string files
    required property int indent
    property bool picked: false
    readonly property bool hasHint: hint.length > 0
    implicitHeight: words.implicitHeight + 12
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: [name, hint, files].filter(t => t.length > 0).join(", ")

    background: Rectangle {
        radius: 6
        color: row.picked ? Colors.surfaceHover : "transparent"
        border.width: row.visualFocus ? 1 : 0
        border.color: Colors.brass
    }
    contentItem: Item {
        Column {
            id: words
            x: 8 + row.indent
            y: 6
            width: row.width - x - 8 - count.width - 8
            spacing: 1
            // One line: a long name is cut at its end.
            Text {
                width: parent.width
                text: row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                LayoutCheck.mayOverflow: true
                font.family: Type.small.family
                font.pixelSize: Type.small.pixelSize
                font.weight: row.picked ? Font.DemiBold : Font.Normal
                color: Colors.ink
                Accessible.ignored: true
            }
            Text {
                visible: row.hasHint
                width: parent.width
                text: row.hint
                textFormat: Text.PlainText
                font.family: Type.micro.family
                font.pixelSize: 11
                color: Colors.brassInk
                Accessible.ignored: true
            }
        }
        Text {
            id: count
            x: row.width - width - 8
            y: 6 + 2
            text: row.files
            textFormat: Text.PlainText
            font.family: Type.monoTag.family
            font.pixelSize: 11
            font.weight: Font.Normal
            color: Colors.inkDim
            Accessible.ignored: true
        }
    }
}
