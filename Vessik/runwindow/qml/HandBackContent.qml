import QtQuick
import Vessik.Look
import Vessik.RunWindow

// The Hand back column: after the run, the desk's words for it and Eject (a stand-in for the
// verdict, the actions and the lists still to come).
Column {
    id: content
    property var desk: null
    readonly property var run: desk ? desk.run : null
    readonly property bool done: run !== null && run.stage === 5

    width: parent ? parent.width : 0
    spacing: 10

    Text {
        visible: content.done
        width: content.width
        text: content.run ? content.run.deskTitle : ""
        font: Type.bodyStrong
        color: Colors.ink
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    Text {
        visible: content.done && text.length > 0
        width: content.width
        text: content.run ? content.run.deskDetail : ""
        font: Type.caption
        color: Colors.inkDim
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    GhostButton {
        objectName: "ejectButton"
        visible: content.done && !content.run.ejected
        small: true
        text: "Eject"
        focusPolicy: Qt.StrongFocus
        onClicked: content.run.eject()
    }
}
