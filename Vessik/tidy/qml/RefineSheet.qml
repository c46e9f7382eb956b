import QtQuick
import Vessik.Look

// Stands in for the refine sheet until it is built: its name and Cancel, which ends the refine.
Rectangle {
    id: sheet
    property var tidier
    signal dismissed()
    objectName: "RefineSheet"
    color: Qt.rgba(0, 0, 0, 0.35)

    MouseArea { anchors.fill: parent }
    RoundedBox {
        anchors.centerIn: parent
        width: 420
        height: 160
        radius: 12
        color: Colors.surface
        Column {
            anchors.centerIn: parent
            spacing: 16
            StandIn { anchors.horizontalCenter: parent.horizontalCenter; name: "RefineSheet" }
            StyledButton {
                objectName: "cancel"
                anchors.horizontalCenter: parent.horizontalCenter
                buttonStyle: "ghost"
                text: "Cancel"
                onClicked: sheet.dismissed()
            }
        }
    }
    Keys.onEscapePressed: dismissed()
}
