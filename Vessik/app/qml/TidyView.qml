import QtQuick
import Vessik.Look

// Stands in for the Tidy window's screens: choose a folder, then the tidier's status line, its
// plan in one sentence and the last problem.
Item {
    id: view
    property var tidier

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 64, 720)
        spacing: 16
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.tidier.sourceName.length > 0 ? view.tidier.sourceName : "Tidy a folder"
            font: Type.title
            color: Colors.ink
        }
        Text {
            objectName: "stageLine"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            visible: text.length > 0
            text: view.tidier.stageLine
            font: Type.body
            color: Colors.ink
        }
        Text {
            objectName: "planSentence"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            visible: text.length > 0
            text: view.tidier.planSentence
            font: Type.body
            color: Colors.inkDim
        }
        Text {
            objectName: "problem"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            visible: text.length > 0
            text: view.tidier.problem === undefined || view.tidier.problem === null
                  ? "" : view.tidier.problem
            font: Type.body
            color: Colors.warnAmber
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            StyledButton {
                text: "Choose a folder…"
                enabled: !view.tidier.isBusy
                onClicked: view.tidier.chooseFolder()
            }
            StyledButton {
                visible: view.tidier.stage === "plan"
                text: view.tidier.mode === "inPlace" ? "Move" : "Copy"
                enabled: view.tidier.stage === "plan" && !view.tidier.planning
                         && !view.tidier.needsUndatedAnswer
                onClicked: view.tidier.carry()
            }
            StyledButton {
                visible: view.tidier.stage === "checkIn" || view.tidier.stage === "carry"
                text: "Stop"
                onClicked: view.tidier.stop()
            }
        }
    }
}
