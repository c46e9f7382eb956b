import QtQuick
import Vessik.Look

Item {
    property var fixture: ({})
    implicitWidth: badge.implicitWidth
    implicitHeight: badge.implicitHeight
    StatusBadge {
        id: badge
        status: fixture.status !== undefined ? fixture.status : "ok"
        text: fixture.text !== undefined ? fixture.text : "All copies check out"
    }
}
