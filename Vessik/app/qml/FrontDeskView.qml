import QtQuick
import QtQuick.Controls
import Vessik.Look
import Vessik.Mirror

// The idle screen: the desk's lines and its guests, each with its count and a Check in button,
// and the line of the folder sort under way.
Item {
    id: view
    objectName: "deskView"
    property var desk
    property var sorter: null
    // The sort's line was clicked: the sort sheet should come up.
    signal sortLineClicked()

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
        // The mirror: its desk line while the desk keeps one, else the way in.
        Row {
            spacing: 16
            StyledButton {
                objectName: "mirrorButton"
                buttonStyle: "ghost"
                text: "Mirror two drives\u2026"
                onClicked: {
                    view.desk.openMirror()
                    mirrorPopup.open()
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: !!view.desk.mirror && view.desk.mirror.stage !== "pick"
                text: view.desk.mirror ? view.desk.mirror.deskLine : ""
                font: Type.body
                color: Colors.inkDim
            }
        }
        Text {
            objectName: "sortLine"
            visible: text !== ""
            text: view.sorter ? view.sorter.statusLine : ""
            font: Type.body
            color: Colors.inkDim
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: view.sortLineClicked()
            }
        }
    }

    // The mirror sheet over the main window; hiding it leaves the model working, and the desk keeps
    // or drops it by its stage.
    Popup {
        id: mirrorPopup
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 0
        width: 780
        height: 640
        onOpened: if (view.desk.mirror) view.desk.mirror.shown = true
        onClosed: {
            if (view.desk.mirror)
                view.desk.mirror.shown = false
            view.desk.mirrorClosed()
        }
        contentItem: Loader {
            active: mirrorPopup.opened && !!view.desk.mirror
            focus: true
            sourceComponent: MirrorSheet {
                model: view.desk.mirror
                focus: true
                close: function () { mirrorPopup.close() }
            }
        }
    }
}
