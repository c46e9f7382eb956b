import QtQuick
import Vessik.Look

// First-run screen: one page whose button finishes set-up.
Item {
    id: view
    objectName: "onboardingView"
    property var model

    Column {
        anchors.centerIn: parent
        spacing: 24
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Welcome to Vessik"
            font: Type.display
            color: Colors.ink
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "I carry photos and clips from your cards onto your drives, and check every file."
            font: Type.bodyLarge
            color: Colors.inkDim
        }
        StyledButton {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Let's start"
            onClicked: view.model.finish()
        }
    }
}
