import QtQuick
import Vessik.Look

Item {
    property var fixture: ({})
    implicitWidth: tag.implicitWidth
    implicitHeight: tag.implicitHeight
    DemoTag {
        id: tag
        worker: fixture.worker !== undefined ? fixture.worker : "code"
    }
}
