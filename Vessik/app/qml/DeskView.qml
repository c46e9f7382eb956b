import QtQuick
import Vessik.Look

// The run window while a run is under way: the rail, the stage and the desk's lines, and the
// run's buttons.
Item {
    id: view
    objectName: "runView"
    property var rail: []

    Column {
        anchors.fill: parent
        anchors.margins: 40
        spacing: 20
        Row {
            spacing: 24
            Repeater {
                model: view.rail
                Text {
                    text: modelData
                    font: Type.smallStrong
                    color: Colors.inkDim
                }
            }
        }
        Repeater {
            model: app.runLines
            Text {
                text: modelData
                font: index === 0 ? Type.title : Type.body
                color: index === 0 ? Colors.ink : Colors.inkDim
            }
        }
        Row {
            spacing: 12
            StyledButton { text: "Stop"; onClicked: app.runAction("stop") }
            StyledButton { text: "Eject"; onClicked: app.runAction("eject") }
            StyledButton { text: "Back to the desk"; onClicked: app.runAction("back") }
        }
    }
}
