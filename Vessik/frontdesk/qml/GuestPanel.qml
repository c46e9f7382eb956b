import QtQuick
import Vessik.Look
import Vessik.FrontDesk

// Who is at the desk: the empty lobby, or the iPhone's tile and a tile per card in display
// order; then, once the desk has shown them, the copies and the last run's strip.
Column {
    id: panel
    property var desk
    property var screen
    property var showMirror: function () {}

    readonly property bool hasPhone: desk.phone !== undefined && desk.phone !== null
    readonly property bool hasPrimary: desk.primaryGuest !== undefined && desk.primaryGuest !== null
    readonly property int guestCount: Array.isArray(desk.guests) ? desk.guests.length
                                      : desk.guests ? desk.guests.count : 0
    readonly property var runs: desk.runs || []
    // Tiles made after the panel was shown arrive with the settle ease; the first ones stand.
    property bool built: false
    Component.onCompleted: built = true
    spacing: 12

    // A guest from a delegate's model: a list model's roles, or an array's element.
    function guestOf(m) {
        if (m.modelData !== undefined && m.modelData !== null && typeof m.modelData === "object")
            return m.modelData
        return { path: m.path, name: m.name, title: m.title, make: m.make, isNew: m.isNew,
                 counting: m.counting, newCount: m.newCount, alreadySafe: m.alreadySafe,
                 type: m.type, autopilot: m.autopilot, volumeLine: m.volumeLine, done: m.done,
                 maybeName: m.maybeName }
    }

    Column {
        objectName: "lobby"
        visible: panel.guestCount === 0 && !panel.hasPhone
        width: panel.width
        spacing: 12
        Text {
            text: "Back up a card or iPhone"
            font: Type.bodyStrong
            color: Colors.ink
        }
        Item {
            objectName: "emptyBox"
            width: parent.width
            height: Math.max(52, emptyRow.implicitHeight + 16)
            Accessible.role: Accessible.StaticText
            Accessible.name: emptyText.text
            RoundedBox {
                anchors.fill: parent
                radius: 12
                borderColor: Colors.lineStrong
                borderWidth: 1
                dashOn: 6
                dashOff: 5
            }
            Row {
                id: emptyRow
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Symbol {
                    objectName: "emptySymbol"
                    anchors.verticalCenter: parent.verticalCenter
                    name: "sdcard"
                    size: 15
                    color: Colors.inkDim
                }
                Text {
                    id: emptyText
                    text: "Nothing yet. I'll wake up when one arrives."
                    font: Type.small
                    color: Colors.inkDim
                }
            }
        }
    }
    Column {
        objectName: "guestList"
        visible: !lobbyShown
        readonly property bool lobbyShown: panel.guestCount === 0 && !panel.hasPhone
        width: panel.width
        // A card changing place settles into its new place.
        move: Transition {
            NumberAnimation {
                property: "y"
                duration: Motions.settle
                easing.type: Easing.BezierSpline
                easing.bezierCurve: Motions.settleCurve
            }
        }
        PhoneGuestTile {
            objectName: "phoneTile"
            visible: panel.hasPhone
            width: parent.width
            phone: panel.hasPhone ? panel.desk.phone : ({})
            primary: !panel.hasPrimary
            checkIn: function () { panel.screen.checkInPhone(panel.desk.phone.name) }
        }
        // Delegates follow the model's moves, so a tile keeps its identity when the order changes.
        Repeater {
            model: panel.desk.guests
            Column {
                id: row
                required property int index
                required property var model
                readonly property var guest: panel.guestOf(model)
                objectName: "guestRow:" + guest.path
                width: panel.width
                property bool entered: !panel.built
                Component.onCompleted: entered = true
                opacity: arrival.value
                EasedNumber {
                    id: arrival
                    motion: "settle"
                    target: row.entered ? 1 : 0
                }
                Item {
                    objectName: "divider"
                    visible: row.index > 0 || panel.hasPhone
                    width: parent.width
                    height: visible ? 25 : 0
                    Rectangle {
                        y: 12
                        width: parent.width
                        height: 1
                        color: Colors.hairline
                    }
                }
                Item {
                    width: parent.width
                    implicitHeight: tile.implicitHeight
                    GuestTile {
                        id: tile
                        width: parent.width
                        guest: row.guest
                        primary: panel.hasPrimary && panel.desk.primaryGuest === row.guest.path
                        checkIn: function () { panel.desk.handOff(row.guest.path) }
                        eject: function () { panel.desk.eject(row.guest.path) }
                    }
                    DemoGlow {
                        x: -8
                        y: -8
                        width: parent.width + 16
                        height: parent.height + 16
                        worker: "code"
                        live: !!row.guest.counting
                        tag: true
                        radius: 12
                    }
                }
            }
        }
    }
    Rectangle {
        visible: !!panel.desk.copiesVisible
        width: panel.width
        height: 1
        color: Colors.hairline
    }
    CopiesSection {
        objectName: "copies"
        visible: !!panel.desk.copiesVisible
        width: panel.width
        desk: panel.desk
        showMirror: panel.showMirror
    }
    LastRunStrip {
        objectName: "lastRun"
        visible: !!panel.desk.copiesVisible && panel.runs.length > 0 && facts !== null
        width: panel.width
        record: panel.runs.length > 0 ? panel.runs[panel.runs.length - 1] : null
    }
}
