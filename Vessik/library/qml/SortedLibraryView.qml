import QtQuick
import Vessik.Look

// The library of sorted folders: what it shows, and a way to sort a folder.
Item {
    id: view
    property var library
    property var choose

    Column {
        anchors.centerIn: parent
        spacing: 16
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.library.place === "all" ? "All sorted folders"
                                               : view.library.place.substring(7)
            font: Type.title
            color: Colors.ink
        }
        StyledButton {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Sort a Folder…"
            onClicked: view.choose()
        }
    }
}
