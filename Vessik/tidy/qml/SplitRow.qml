import QtQuick
import Vessik.Look

// A folder still worth splitting: its name over its files and days, and Refine at the end; a
// rule along the top. The words read as one element, the button as another.
Item {
    id: row
    property var folder: ({})
    signal refine()
    width: parent ? parent.width : 240
    implicitHeight: Math.max(words.implicitHeight, button.implicitHeight) + 12
    height: implicitHeight

    Rectangle { width: parent.width; height: 1; color: Colors.hairline }
    Column {
        id: words
        anchors.verticalCenter: parent.verticalCenter
        width: row.width - button.width - 8
        spacing: 2
        Accessible.role: Accessible.StaticText
        Accessible.name: [row.folder.name || "", row.folder.detail || ""].join(", ")
        Text {
            width: parent.width
            text: row.folder.name || ""
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            font: Type.small
            color: Colors.ink
            Accessible.ignored: true
        }
        Text {
            width: parent.width
            text: row.folder.detail || ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Type.caption
            color: Colors.inkDim
            Accessible.ignored: true
        }
    }
    LinkButton {
        id: button
        objectName: "refine"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: "Refine"
        onClicked: row.refine()
    }
}
