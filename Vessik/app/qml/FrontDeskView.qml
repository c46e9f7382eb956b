import QtQuick
import Vessik.Look

// The idle screen: the plugged cards, each with a Check in button.
Item {
    id: view
    objectName: "deskView"
    property var desk

    Column {
        anchors.fill: parent
        anchors.margins: 40
        spacing: 16
        Text {
            text: "Front desk"
            font: Type.display
            color: Colors.ink
        }
        Text {
            visible: view.desk.cards.length === 0
            text: "Plug in a card and it shows up here."
            font: Type.body
            color: Colors.inkDim
        }
        Repeater {
            model: view.desk.cards
            Row {
                spacing: 16
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.name
                    font: Type.bodyStrong
                    color: Colors.ink
                }
                StyledButton {
                    text: "Check in"
                    onClicked: app.checkIn(modelData.path)
                }
            }
        }
    }
}
