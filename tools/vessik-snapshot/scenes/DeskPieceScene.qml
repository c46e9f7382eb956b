import QtQuick
import Vessik.Look
import Vessik.FrontDesk

// One piece of the front desk on the panel's card colour, 20 pt in, "width" wide (480 unless
// given): a guest or phone tile, a copy or spare-drive row, a recent row, the last-run strip or
// the history list.
Item {
    id: scene
    property var fixture: ({})
    property string piece: ""
    readonly property real pieceWidth: fixture.width || 480
    implicitWidth: pieceWidth + 40
    implicitHeight: loader.implicitHeight + 40

    Rectangle {
        anchors.fill: parent
        color: Colors.surface
    }
    Loader {
        id: loader
        x: 20
        y: 20
        width: scene.pieceWidth
        sourceComponent: ({ "guest-tile": guestTile, "phone-tile": phoneTile, "copy-row": copyRow,
                            "spare-drive-row": spareRow, "recent-row": recentRow,
                            "last-run-strip": strip, "history": historyList })[scene.piece]
    }
    Component {
        id: guestTile
        GuestTile {
            guest: scene.fixture.guest || ({})
            primary: !!scene.fixture.primary
        }
    }
    Component {
        id: phoneTile
        PhoneGuestTile {
            phone: scene.fixture.phone || ({})
            primary: !!scene.fixture.primary
        }
    }
    Component {
        id: copyRow
        CopyStatusRow { copyRow: scene.fixture.row || ({}) }
    }
    Component {
        id: spareRow
        SpareDriveRow { drive: scene.fixture.drive || ({}) }
    }
    Component {
        id: recentRow
        RecentRow {
            recent: {
                const rows = DeskScreenRules.recentRows(scene.fixture.sort ? [scene.fixture.sort] : [],
                                                        scene.fixture.tidy ? [scene.fixture.tidy] : [])
                return rows.length > 0 ? rows[0] : ({})
            }
        }
    }
    Component {
        id: strip
        LastRunStrip { record: scene.fixture.record || null }
    }
    Component {
        id: historyList
        HistoryList { runs: scene.fixture.runs || [] }
    }
}
