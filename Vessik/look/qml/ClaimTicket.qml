import QtQuick
import QtQuick.Layouts
import Vessik.Look

// A paper claim ticket: heading, the big line and a grid of key and value rows, perforated
// along its top, on a soft shadow. Takes the full width it is given.
Item {
    id: ticket
    property int count: 0
    property var label: undefined
    // [[key, value], …]
    property var rows: []

    readonly property string bigLine: typeof label === "string" ? label : count + " clips"

    implicitWidth: Math.max(column.implicitWidth, 1) + 32
    implicitHeight: column.implicitHeight + 26

    SoftShadow {
        x: -margin
        y: -margin
        width: parent.width + 2 * margin
        height: parent.height + 2 * margin
        shadowOpacity: 0.35
        blur: 20
        offsetY: 18
        cornerRadius: 4
    }
    RoundedBox {
        anchors.fill: parent
        radius: 4
        color: Colors.paper
    }
    Row {
        // The perforation: 4 on, 3 off, 2 high, along the top edge.
        width: parent.width
        clip: true
        y: -0.5
        Repeater {
            model: Math.ceil(ticket.width / 7)
            Item {
                width: 7
                height: 2
                Rectangle { width: 4; height: 2; color: Colors.paperRule }
            }
        }
    }
    Column {
        id: column
        x: 16
        y: 14
        width: ticket.width - 32
        Text {
            text: qsTr("VESSIK \u00B7 CLAIM TICKET")
            font: Type.font("JetBrainsMono-SemiBold", 9, 1.71)
            color: Colors.paperInkDim
        }
        Item { width: 1; height: 8 }
        Text {
            text: ticket.bigLine
            textFormat: Text.PlainText
            font: Type.ticketNumber
            color: Colors.paperInk
        }
        Item { width: 1; height: 10; visible: ticket.rows.length > 0 }
        GridLayout {
            // The keys' column at the leading edge, the values' column aligned to its trailing
            // edge: a value shorter than the longest ends where the longest ends.
            objectName: "ticketRows"
            columns: 2
            columnSpacing: 8
            rowSpacing: 5
            Repeater {
                model: ticket.rows.length * 2
                Text {
                    readonly property var row: ticket.rows[Math.floor(index / 2)]
                    readonly property bool isKey: index % 2 === 0
                    objectName: isKey ? "ticketKey" : "ticketValue"
                    text: row ? String(row[isKey ? 0 : 1]) : ""
                    textFormat: Text.PlainText
                    font: Type.font("JetBrainsMono-Regular", 10.5)
                    color: isKey ? Colors.paperInkDim : Colors.paperInk
                    Layout.alignment: isKey ? Qt.AlignLeft : Qt.AlignRight
                }
            }
        }
    }
}
