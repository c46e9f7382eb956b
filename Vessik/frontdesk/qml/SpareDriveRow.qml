import QtQuick
import QtQuick.Layouts
import Vessik.Look
import Vessik.FrontDesk

// A plugged drive that is not a copy yet, with the buttons that put it in a copy's place or add
// it as the next copy.
RowLayout {
    id: row
    property var drive: ({})
    property var add: function () {}
    property var replace: function (entry) {}
    spacing: 12
    Accessible.role: Accessible.Grouping
    Accessible.name: drive.name || ""

    Symbol {
        Layout.alignment: Qt.AlignVCenter
        name: "externaldrive"
        size: 15
        color: Colors.inkDim
        Accessible.ignored: true
    }
    Column {
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        spacing: 2
        Text {
            objectName: "driveName"
            width: parent.width
            text: row.drive.name || ""
            font: Type.smallStrong
            color: Colors.ink
            elide: Text.ElideMiddle
        }
        Text {
            objectName: "driveDetail"
            width: parent.width
            text: DeskScreenRules.spareDriveDetail(row.drive)
            font: Type.caption
            color: Colors.inkDim
            elide: Text.ElideRight
        }
    }
    Repeater {
        model: row.drive.replaces || []
        GhostButton {
            required property var modelData
            objectName: "useInstead"
            small: true
            text: "Use instead of " + modelData.name
            onClicked: row.replace(modelData)
        }
    }
    GhostButton {
        objectName: "addAsCopy"
        visible: !!row.drive.canAdd
        small: true
        text: "Add as Copy 2"
        onClicked: row.add()
    }
}
