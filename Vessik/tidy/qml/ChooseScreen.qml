import QtQuick
import Vessik.Look

// The idle screen: what the window does, the last problem, and the one button.
Column {
    id: screen
    property var tidier
    spacing: 16

    Symbol {
        anchors.horizontalCenter: parent.horizontalCenter
        name: "folder.badge.gearshape"
        size: 40
        width: 48
        height: 44
        color: Colors.inkDim
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Tidy a drive into folders"
        font: Type.heading
        color: Colors.ink
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Pick a drive or folder. Vessik looks first and shows you the plan."
        font: Type.small
        color: Colors.inkDim
    }
    Text {
        objectName: "problem"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: screen.tidier.problem !== undefined && screen.tidier.problem !== null
        text: visible ? screen.tidier.problem : ""
        textFormat: Text.PlainText
        font: Type.small
        color: Colors.inkDim
    }
    StyledButton {
        objectName: "choose"
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Choose a folder…"
        onClicked: screen.tidier.chooseFolder()
    }
}
