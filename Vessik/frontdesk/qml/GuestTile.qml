import QtQuick
import QtQuick.Layouts
import Vessik.Look
import Vessik.FrontDesk

// A plugged card: its name and badge or stamp, what the desk knows of it, and the one action
// that fits (back it up, or eject it once it is done).
Column {
    id: tile
    property var guest: ({})
    property bool primary: false
    property var checkIn: function () {}
    property var eject: function () {}

    readonly property bool done: guest.done !== undefined && guest.done !== null
    readonly property var badge: DeskScreenRules.badge(guest)
    readonly property var countLine: DeskScreenRules.countLine(guest)
    readonly property bool hasVolumeLine: guest.volumeLine !== undefined && guest.volumeLine !== null
    spacing: 8
    Accessible.role: Accessible.Grouping
    Accessible.name: done ? guest.title + ", done" : (guest.title || "")

    // Title row: the name and the badge each keep to one line and share the row; while both
    // cannot be whole, each keeps at least half of it (or all it needs) and is shortened at its
    // end, so the badge never leaves the tile.
    RowLayout {
        id: titleRow
        width: tile.width
        spacing: 8
        readonly property real room: tile.width - (stamp.visible ? stamp.implicitWidth + 8 : 0)
        readonly property real badgeWidth: !badgeText.visible ? 0
            : Math.max(0, Math.min(Math.ceil(badgeText.implicitWidth),
                                   Math.floor(Math.max((room - 8) / 2,
                                                       room - 8 - titleText.implicitWidth))))
        readonly property real titleWidth: Math.max(0, Math.min(Math.ceil(titleText.implicitWidth),
            Math.floor(room - (badgeText.visible ? badgeWidth + 8 : 0))))
        Text {
            id: titleText
            objectName: "guestTitle"
            Layout.alignment: Qt.AlignBaseline
            Layout.preferredWidth: titleRow.titleWidth
            Layout.maximumWidth: titleRow.titleWidth
            text: tile.guest.title || ""
            textFormat: Text.PlainText
            font: Type.bodyStrong
            color: Colors.ink
            elide: Text.ElideRight
            maximumLineCount: 1
            LayoutCheck.mayOverflow: true
        }
        Text {
            id: badgeText
            objectName: "guestBadge"
            Layout.alignment: Qt.AlignBaseline
            Layout.preferredWidth: titleRow.badgeWidth
            Layout.maximumWidth: titleRow.badgeWidth
            visible: !tile.done && tile.badge !== null && tile.badge !== undefined
            text: visible ? tile.badge : ""
            textFormat: Text.PlainText
            font: Type.font("JetBrainsMono-SemiBold", 10, 1.9)
            color: Colors.brassInk
            elide: Text.ElideRight
            maximumLineCount: 1
            LayoutCheck.mayOverflow: true
        }
        Item { Layout.fillWidth: true }
        MiniStamp {
            id: stamp
            objectName: "guestStamp"
            visible: tile.done
            verdict: tile.done ? DeskScreenRules.doneStamp(tile.guest.done, false) : "clearCard"
            copies: tile.done ? tile.guest.done.copies : 1
        }
    }
    // Status row.
    Item {
        width: tile.width
        implicitHeight: tile.done ? doneText.implicitHeight
                      : tile.guest.counting ? counting.implicitHeight : countText.implicitHeight
        Text {
            id: doneText
            objectName: "guestDone"
            visible: tile.done
            text: visible ? DeskScreenRules.doneLine(tile.guest.done) : ""
            textFormat: Text.PlainText
            font: Type.caption
            color: Colors.inkDim
        }
        Row {
            id: counting
            visible: !tile.done && !!tile.guest.counting
            spacing: 8
            MiniSpinner { anchors.verticalCenter: parent.verticalCenter }
            Text {
                objectName: "guestCounting"
                text: "Counting."
                font: Type.caption
                color: Colors.inkDim
            }
        }
        // One line of two runs, shortened at its end when it does not fit.
        Row {
            id: countText
            visible: !tile.done && !tile.guest.counting
            width: tile.width
            LayoutCheck.mayOverflow: true
            Text {
                objectName: "guestCount"
                width: Math.min(implicitWidth, tile.width - (volume.visible ? 80 : 0))
                text: tile.countLine !== null && tile.countLine !== undefined
                      ? tile.countLine : (tile.guest.make || "")
                textFormat: Text.PlainText
                font: Type.caption
                color: Colors.inkDim
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                id: volume
                objectName: "guestVolume"
                anchors.baseline: parent.children[0].baseline
                visible: tile.hasVolumeLine
                width: Math.min(implicitWidth, tile.width - parent.children[0].width)
                text: visible ? " · " + String(tile.guest.volumeLine).toUpperCase() : ""
                textFormat: Text.PlainText
                font: Type.font("JetBrainsMono-Regular", 11)
                color: Colors.inkDim
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
    // Action row.
    Item {
        width: tile.width
        implicitHeight: tile.done ? ejectButton.implicitHeight
                      : tile.guest.autopilot ? autopilot.implicitHeight : backUp.implicitHeight
        GhostButton {
            id: ejectButton
            objectName: "ejectCard"
            visible: tile.done
            small: true
            text: "Eject card"
            onClicked: tile.eject()
        }
        Text {
            id: autopilot
            objectName: "autopilotStarting"
            visible: !tile.done && !!tile.guest.autopilot
            text: "Autopilot · starting"
            font: Type.caption
            color: Colors.brassInk
        }
        StyledButton {
            id: backUp
            objectName: "backUpCard"
            visible: !tile.done && !tile.guest.autopilot
            buttonStyle: tile.primary ? "primary" : "ghost"
            small: !tile.primary
            enabled: !tile.guest.counting
            text: "Back up this card\u2026"
            onClicked: tile.checkIn()
        }
    }
}
