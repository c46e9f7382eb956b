import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vessik.Look

// One backup copy: its number, name and detail, how full its volume is (and would be after a
// typical card), and the "Change" menu of drives, this computer's folder and any folder.
Item {
    id: row
    property var copy: ({})
    property var drives: []
    property string computerTitle
    readonly property alias changeMenu: menu
    signal pickDrive(int drive)
    signal pickComputer()
    signal chooseFolder()

    implicitHeight: layout.implicitHeight + 32
    Accessible.role: Accessible.Grouping
    Accessible.name: "Copy " + copy.number

    RowLayout {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        Rectangle {
            implicitWidth: 22
            implicitHeight: 22
            radius: 11
            color: Colors.surfaceRaised
            Accessible.ignored: true
            Text {
                anchors.centerIn: parent
                text: String(row.copy.number)
                textFormat: Text.PlainText
                font: Type.font("JetBrainsMono-Regular", 12)
                color: Colors.ink
            }
        }
        Column {
            Layout.fillWidth: true
            spacing: 2
            Text {
                width: parent.width
                text: row.copy.name
                textFormat: Text.PlainText
                font: Type.bodyStrong
                color: Colors.ink
                elide: Text.ElideRight
            }
            Text {
                objectName: "copyDetail"
                width: parent.width
                text: row.copy.detail
                textFormat: Text.PlainText
                font: Type.caption
                color: Colors.inkDim
                elide: Text.ElideRight
            }
        }
        Column {
            visible: !!row.copy.fullness
            Layout.preferredWidth: 160
            spacing: 6
            Item {
                width: 160
                height: 4
                Rectangle {
                    anchors.fill: parent
                    radius: 2
                    color: Colors.surfaceRaised
                }
                Rectangle {
                    height: 4
                    radius: 2
                    width: row.copy.fullness ? Math.min(row.copy.fullness.fraction, 1) * 160 : 0
                    color: row.copy.fullness && row.copy.fullness.warn ? Colors.warnAmber : Colors.ink
                }
            }
            Text {
                text: row.copy.fullness ? row.copy.fullness.text : ""
                textFormat: Text.PlainText
                font: Type.micro
                color: Colors.inkDim
            }
        }
        Item {
            implicitWidth: changeLabel.implicitWidth + 8
            implicitHeight: 28
            Accessible.role: Accessible.ButtonMenu
            Accessible.name: "Change"
            Accessible.onPressAction: menu.popup()
            Text {
                id: changeLabel
                anchors.centerIn: parent
                text: "Change"
                font: Type.smallStrong
                color: Colors.ink
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: menu.popup()
            }
            VessikMenu {
                id: menu
                objectName: "changeMenu"
                Repeater {
                    model: row.drives
                    VessikMenuItem {
                        required property int index
                        required property string modelData
                        text: modelData
                        onTriggered: row.pickDrive(index)
                    }
                }
                VessikMenuItem {
                    text: row.computerTitle
                    onTriggered: row.pickComputer()
                }
                VessikMenuSeparator {}
                VessikMenuItem {
                    text: "Choose a folder…"
                    onTriggered: row.chooseFolder()
                }
            }
        }
    }
}
