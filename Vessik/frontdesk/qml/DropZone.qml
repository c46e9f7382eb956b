import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Vessik.Look
import Vessik.FrontDesk

// Where a folder or drive is dropped from the file manager, with "Choose a folder…" beside it.
// Only a local folder is taken; the first item of a drop decides.
Item {
    id: zone
    property bool targeted: false
    property bool looking: false
    property bool waiting: false
    property bool acceptsDrops: true
    property var choose: function () {}
    property var drop: function (path) {}
    implicitHeight: row.implicitHeight + 24

    property color tint: Qt.rgba(Colors.brass.r, Colors.brass.g, Colors.brass.b,
                                          targeted ? 0.08 : 0)
    Behavior on tint {
        ColorAnimation {
            duration: Motions.hoverEase
            easing.type: Easing.BezierSpline
            easing.bezierCurve: Motions.hoverEaseCurve
        }
    }

    RoundedBox {
        anchors.fill: parent
        radius: 10
        color: zone.tint
        borderColor: zone.targeted ? Colors.brass : Colors.lineStrong
        borderWidth: 1.5
        dashOn: 6
        dashOff: 5
    }
    RowLayout {
        id: row
        x: 12
        y: 12
        width: zone.width - 24
        spacing: 12
        Symbol {
            Layout.alignment: Qt.AlignVCenter
            name: "folder"
            size: 22
            color: zone.targeted ? Colors.brassInk : Colors.inkDim
            Accessible.ignored: true
        }
        Column {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            spacing: 2
            Text {
                objectName: "dropTitle"
                text: zone.targeted ? "Drop to have a look" : "Drop a folder or drive here"
                textFormat: Text.PlainText
                font: Type.smallStrong
                color: zone.targeted ? Colors.brassInk : Colors.ink
            }
            Text {
                width: parent.width
                text: "Even the Desktop or Downloads, however messy."
                font: Type.caption
                color: Colors.inkDim
                wrapMode: Text.Wrap
            }
        }
        MiniSpinner {
            objectName: "lookingSpinner"
            Layout.leftMargin: 8
            Layout.alignment: Qt.AlignVCenter
            visible: zone.looking
        }
        StyledButton {
            objectName: "chooseFolder"
            Layout.leftMargin: 8
            visible: !zone.looking
            buttonStyle: zone.waiting ? "ghost" : "primary"
            small: true
            text: "Choose a folder\u2026"
            VessikToolTip {
                visible: parent.hovered
                text: "Any folder or drive, however messy. Vessik has a first look on this "
                      + "computer; nothing in it moves."
            }
            onClicked: zone.choose()
        }
    }
    DropArea {
        objectName: "dropArea"
        anchors.fill: parent
        enabled: zone.acceptsDrops
        keys: ["text/uri-list"]
        onEntered: zone.targeted = true
        onExited: zone.targeted = false
        onDropped: function (event) {
            zone.targeted = false
            const folder = DeskScreenRules.droppedFolder(event.urls)
            if (folder === "")
                return
            zone.drop(folder)
            event.acceptProposedAction()
        }
    }
}
