import QtQuick
import Vessik.Look

Item {
    id: scene
    property var fixture: ({})
    readonly property bool fillsWidth: fixture.width === undefined
    implicitWidth: fixture.width !== undefined ? fixture.width : 300
    implicitHeight: ticket.implicitHeight + 40
    ClaimTicket {
        id: ticket
        width: scene.width > 0 ? scene.width : scene.implicitWidth
        count: scene.fixture.count !== undefined ? scene.fixture.count : 12
        label: scene.fixture.label
        rows: scene.fixture.rows !== undefined ? scene.fixture.rows
              : [["Card", "EOS R6"], ["Copies", "2"], ["Verified", "12 of 12"]]
    }
}
