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
        Text {
            text: app.stageName
            font: Type.smallStrong
            color: Colors.brassInk
        }
        Repeater {
            model: app.runLines
            Text {
                text: modelData
                font: index === 0 ? Type.title : Type.body
                color: index === 0 ? Colors.ink : Colors.inkDim
            }
        }
        // The question the run waits on, with its options.
        Column {
            readonly property var question: app.run.currentQuestion
            visible: !!question
            spacing: 10
            Text {
                text: parent.question ? parent.question.question : ""
                font: Type.bodyStrong
                color: Colors.ink
            }
            Row {
                spacing: 10
                Repeater {
                    model: parent.parent.question ? parent.parent.question.options : []
                    StyledButton {
                        buttonStyle: index === 0 ? "primary" : "quiet"
                        text: modelData.label
                        onClicked: app.choose(index)
                    }
                }
            }
        }
        Row {
            spacing: 12
            StyledButton { text: "Stop"; onClicked: app.runAction("stop") }
            StyledButton { text: "Eject"; onClicked: app.runAction("eject") }
            StyledButton { text: "Back to the desk"; onClicked: app.runAction("back") }
        }
    }
    ReviewListSaveDialog {
        run: app.run
    }
}
