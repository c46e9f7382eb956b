import QtQuick
import QtQuick.Layouts
import Vessik.Look
import Vessik.FrontDesk

// The connected iPhone: its name and stamp, whether it trusts this computer or how its backup
// went, and the backup button.
Column {
    id: tile
    property var phone: ({})
    property bool primary: false
    property var checkIn: function () {}

    readonly property bool done: phone.done !== undefined && phone.done !== null
    spacing: 8
    Accessible.role: Accessible.Grouping
    Accessible.name: phone.name || ""

    RowLayout {
        width: tile.width
        spacing: 8
        Symbol {
            Layout.alignment: Qt.AlignVCenter
            name: "iphone"
            size: 15
            color: Colors.ink
        }
        Text {
            objectName: "phoneName"
            Layout.maximumWidth: tile.width - 40 - (stamp.visible ? stamp.implicitWidth : 0)
            text: tile.phone.name || ""
            textFormat: Text.PlainText
            font: Type.bodyStrong
            color: Colors.ink
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }
        Item { Layout.fillWidth: true }
        MiniStamp {
            id: stamp
            objectName: "phoneStamp"
            visible: tile.done
            verdict: tile.done ? DeskScreenRules.doneStamp(tile.phone.done, true) : "clearPhone"
            copies: tile.done ? tile.phone.done.copies : 1
        }
    }
    Text {
        objectName: "phoneStatus"
        width: tile.width
        text: DeskScreenRules.phoneStatusLine(tile.phone)
        textFormat: Text.PlainText
        font: Type.caption
        color: tile.phone.needsTrust ? Colors.warnAmber : Colors.inkDim
        wrapMode: Text.Wrap
    }
    StyledButton {
        objectName: "backUpPhone"
        visible: !tile.phone.needsTrust
        readonly property bool strong: tile.primary && !tile.done
        buttonStyle: strong ? "primary" : "ghost"
        small: !strong
        text: tile.done ? "Back up again\u2026" : "Back up iPhone\u2026"
        onClicked: tile.checkIn()
    }
}
