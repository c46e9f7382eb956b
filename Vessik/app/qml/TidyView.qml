import QtQuick
import Vessik.Look

// The tidy window's first screen: choose a folder to tidy.
Item {
    id: view
    property var tidier

    Column {
        anchors.centerIn: parent
        spacing: 16
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Tidy a folder"
            font: Type.title
            color: Colors.ink
        }
        StyledButton {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Choose a folder…"
            onClicked: view.tidier.chooseFolder()
        }
    }
}
