import QtQuick
import Vessik.Look

// What needs the user's attention: a heading in capitals and up to five items, then a count of
// the rest. The sentence is only spoken.
Item {
    id: note
    property string sentence: ""
    property string heading: ""
    property var items: []
    // A colour, or undefined for no warning symbol.
    property var tone: undefined

    readonly property bool hasTone: tone !== undefined && tone !== null
    readonly property var shownItems: items.length > 5 ? items.slice(0, 5) : items
    readonly property int hiddenCount: Math.max(0, items.length - 5)

    implicitWidth: items.length === 0 ? 0 : column.implicitWidth + 16
    implicitHeight: items.length === 0 ? 0 : column.implicitHeight + 16

    Accessible.role: Accessible.StaticText
    Accessible.name: {
        const parts = [sentence]
        if (items.length > 0) {
            let list = heading + ": " + shownItems.join(", ")
            if (hiddenCount > 0)
                list += ", and " + hiddenCount + " more"
            parts.push(list)
        }
        return parts.join(" ")
    }

    RoundedBox {
        anchors.fill: parent
        visible: note.items.length > 0
        radius: 8
        color: Colors.canvas
    }

    Column {
        id: column
        visible: note.items.length > 0
        x: 8
        y: 8
        width: Math.max(0, note.width - 16)
        spacing: 4

        Row {
            spacing: 6
            Symbol {
                visible: note.hasTone
                anchors.verticalCenter: parent.verticalCenter
                name: "exclamationmark.triangle.fill"
                size: 10
                color: note.hasTone ? note.tone : "transparent"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: note.heading.toUpperCase()
                textFormat: Text.PlainText
                font: Type.font("JetBrainsMono-SemiBold", 10, 1.9)
                color: Colors.inkDim
            }
        }
        Repeater {
            model: note.shownItems
            Text {
                width: Math.min(implicitWidth, column.width)
                text: modelData
                textFormat: Text.PlainText
                font: Type.font("JetBrainsMono-Regular", 11)
                color: Colors.ink
                // One line: a long name loses its middle, keeping its folder and its end.
                elide: Text.ElideMiddle
                maximumLineCount: 1
                LayoutCheck.mayOverflow: true
            }
        }
        Text {
            visible: note.hiddenCount > 0
            text: "and " + note.hiddenCount + " more"
            textFormat: Text.PlainText
            font: Type.caption
            color: Colors.inkDim
        }
    }
}
