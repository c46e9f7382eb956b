import QtQuick
import Vessik.Look

// A dashed slot at the fixture's size.
Item {
    id: scene
    property var fixture: ({})
    implicitWidth: slot.width
    implicitHeight: slot.height
    DashedSlot {
        id: slot
        width: scene.fixture.width !== undefined ? scene.fixture.width : 220
        height: scene.fixture.height !== undefined ? scene.fixture.height : 120
        radius: scene.fixture.radius !== undefined ? scene.fixture.radius : 12
        symbol: scene.fixture.symbol !== undefined ? scene.fixture.symbol : "plus"
        text: scene.fixture.text !== undefined ? scene.fixture.text : "Add a second copy"
        vertical: scene.fixture.vertical === true
    }
}
