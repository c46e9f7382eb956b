import QtQuick
import Vessik.Look

// The idle screen: the desk's lines and its guests, each with its count and a Check in button.
Item {
    id: view
    objectName: "deskView"
    property var desk

    Component.onCompleted: app.showDesk()

    Column {
        anchors.fill: parent
        anchors.margins: 40
        spacing: 16
        Text {
            text: view.desk.line
            font: Type.display
            color: Colors.ink
        }
        Text {
            visible: text.length > 0
            text: view.desk.sub
            font: Type.body
            color: Colors.inkDim
        }
        Repeater {
            model: view.desk.guests
            Row {
                spacing: 16
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: model.title
                    font: Type.bodyStrong
                    color: Colors.ink
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: model.counting ? "counting…"
                        : model.newCount === undefined || model.newCount === null ? ""
                        : model.newCount === 1 ? "1 new file" : model.newCount + " new files"
                    font: Type.body
                    color: Colors.inkDim
                }
                StyledButton {
                    text: "Check in"
                    onClicked: view.desk.handOff(model.path)
                }
            }
        }
    }
}
