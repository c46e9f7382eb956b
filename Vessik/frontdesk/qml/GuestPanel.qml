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
    readonly property var runs: desk.runs || []
    // Tiles made after the panel was shown arrive with the settle ease; the first ones stand.
    property bool built: false
    spacing: 12

    // The tiles shown: the desk's guests in its order, each row keyed by the volume's path so a
    // tile keeps its identity when the order changes, and the guests that just left, kept in
    // their place while they fade and fold away with the settle ease.
    ListModel { id: rows }
    // The guests by path, the ones that left included, as last seen.
    property var guestByPath: ({})
    // Counts the changes of the rows, for the bindings that read them.
    property int version: 0
    readonly property bool lobbyShown: rows.count === 0 && !hasPhone

    Component.onCompleted: {
        syncRows()
        built = true
    }
    onDeskChanged: if (built) syncRows()
    Connections {
        target: panel.desk
        function onGuestsChanged() { panel.syncRows() }
    }

    function syncRows() {
        const next = desk ? DeskScreenRules.guestMaps(desk.guests) : []
        const byPath = {}
        for (const p in guestByPath)
            byPath[p] = guestByPath[p]
        // Where each tile shows now, so a tile that changes place can slide from there.
        const before = {}
        for (let i = 0; i < guestList.children.length; ++i) {
            const item = guestList.children[i]
            if (item.objectName.startsWith("guestRow:"))
                before[item.path] = { y: item.y, shown: item.y + item.shift }
        }
        const wanted = {}
        for (const g of next) {
            wanted[g.path] = true
            byPath[g.path] = g
        }
        // Guests that left start leaving where they stand; one that comes back stays.
        for (let i = 0; i < rows.count; ++i) {
            const path = rows.get(i).path
            if (rows.get(i).leaving === !wanted[path])
                continue
            rows.setProperty(i, "leaving", !wanted[path])
        }
        // The guests in the desk's order, among the rows that stay.
        for (let k = 0; k < next.length; ++k) {
            const path = next[k].path
            let slot = 0
            for (let seen = 0; slot < rows.count; ++slot) {
                if (rows.get(slot).leaving)
                    continue
                if (seen === k)
                    break
                ++seen
            }
            let at = -1
            for (let i = 0; i < rows.count; ++i) {
                if (rows.get(i).path === path) {
                    at = i
                    break
                }
            }
            if (at < 0)
                rows.insert(slot, { path: path, leaving: false })
            else if (at !== slot)
                rows.move(at, slot, 1)
        }
        guestByPath = byPath
        version += 1
        guestList.forceLayout()
        for (let i = 0; i < guestList.children.length; ++i) {
            const item = guestList.children[i]
            const was = before[item.path]
            if (item.objectName.startsWith("guestRow:") && was !== undefined
                    && Math.abs(item.y - was.y) >= 0.5)
                item.slideFrom(was.shown)
        }
    }
    // A row that has left and faded away goes.
    function dropRow(path) {
        for (let i = 0; i < rows.count; ++i) {
            if (rows.get(i).path === path && rows.get(i).leaving) {
                rows.remove(i)
                const byPath = {}
                for (const p in guestByPath) {
                    if (p !== path)
                        byPath[p] = guestByPath[p]
                }
                guestByPath = byPath
                version += 1
                return
            }
        }
    }
    // Whether a staying row is the first tile of the list (no divider above it).
    function firstStaying(index) {
        // Reading `version` makes a binding that calls this follow the rows.
        if (version < 0 || hasPhone)
            return false
        for (let i = 0; i < index && i < rows.count; ++i) {
            if (!rows.get(i).leaving)
                return false
        }
        return true
    }

    Column {
        objectName: "lobby"
        visible: panel.lobbyShown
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
        id: guestList
        objectName: "guestList"
        visible: !panel.lobbyShown
        width: panel.width
        PhoneGuestTile {
            objectName: "phoneTile"
            visible: panel.hasPhone
            width: parent.width
            phone: panel.hasPhone ? panel.desk.phone : ({})
            primary: !panel.hasPrimary
            checkIn: function () { panel.screen.checkInPhone(panel.desk.phone.name) }
        }
        // Delegates follow the rows' moves, so a tile keeps its identity when the order changes.
        Repeater {
            model: rows
            Column {
                id: row
                required property int index
                required property string path
                required property bool leaving
                readonly property var guest: panel.guestByPath[path] || ({ path: path })
                objectName: "guestRow:" + path
                width: panel.width
                // Arriving fades in; leaving fades out and folds its height away, so the tiles
                // below settle into its place.
                property bool entered: !panel.built
                Component.onCompleted: entered = true
                readonly property real presence: presenceEase.value
                opacity: presence
                height: leaving ? Math.round(implicitHeight * presence) : implicitHeight
                clip: leaving
                readonly property bool gone: leaving && presenceEase.progress >= 1
                onGoneChanged: if (gone) Qt.callLater(panel.dropRow, path)
                // A tile that changes place (a new order, a card arriving above it) slides from
                // where it showed into its new place along the settle curve.
                property real shiftFrom: 0
                property real shiftStart: 0
                property bool shifting: false
                readonly property real shift: shifting
                    ? shiftFrom * (1 - Motions.progress("settle", Clock.now - shiftStart)) : 0
                transform: Translate { y: row.shift }
                onShiftChanged: {
                    if (shifting && Clock.now - shiftStart >= Motions.duration("settle") / 1000)
                        Qt.callLater(row.endShift)
                }
                function slideFrom(shownAt) {
                    const from = shownAt - y
                    if (Math.abs(from) < 0.5 || Motions.duration("settle") <= 0) {
                        shifting = false
                        return
                    }
                    shiftFrom = from
                    shiftStart = Clock.now
                    shifting = true
                }
                function endShift() {
                    if (Clock.now - shiftStart >= Motions.duration("settle") / 1000)
                        shifting = false
                }
                EasedNumber {
                    id: presenceEase
                    motion: "settle"
                    target: row.leaving ? 0 : row.entered ? 1 : 0
                }
                // The divider folds away too once the tile above it is leaving.
                Item {
                    id: divider
                    objectName: "divider"
                    readonly property bool wanted: !row.leaving && !panel.firstStaying(row.index)
                                                   || row.leaving && row.index > 0
                    visible: height > 0.5
                    width: parent.width
                    height: Math.round(25 * dividerEase.value)
                    clip: true
                    EasedNumber {
                        id: dividerEase
                        motion: "settle"
                        target: divider.wanted ? 1 : 0
                    }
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
                        enabled: !row.leaving
                        guest: row.guest
                        primary: !row.leaving && panel.hasPrimary
                                 && panel.desk.primaryGuest === row.path
                        checkIn: function () { panel.desk.handOff(row.path) }
                        eject: function () { panel.desk.eject(row.path) }
                    }
                    DemoGlow {
                        x: -8
                        y: -8
                        width: parent.width + 16
                        height: parent.height + 16
                        worker: "code"
                        live: !!row.guest.counting && !row.leaving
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
