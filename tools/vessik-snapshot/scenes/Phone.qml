import QtQuick
import Vessik.Look

// A phone showing one screen.
Item {
    id: scene
    property var fixture: ({})
    implicitWidth: 120
    implicitHeight: 236
    PhoneObject {
        anchors.fill: parent
        screen: scene.fixture.screen !== undefined ? scene.fixture.screen : "grid"
        name: scene.fixture.name !== undefined ? scene.fixture.name : "Phone"
    }
}
