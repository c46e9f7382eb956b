import QtQuick
import QtQuick.Controls
import Vessik.Look

// The small arrow button at the end of a row that shows its item in the file manager. Read by
// `label` (the row's item named), not by the bare word.
AbstractButton {
    id: button
    property string title: "Open"
    property string label: title

    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: label
    padding: 0
    contentItem: Row {
        spacing: 3
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.title
            textFormat: Text.PlainText
            font: Type.caption
            color: Colors.brassInk
            Accessible.ignored: true
        }
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            width: 11
            height: 11
            name: "arrow.up.right"
            size: 9
            color: Colors.brassInk
            Accessible.ignored: true
        }
    }
    background: Item {}
}
