import QtQuick
import Vessik.Look
import Vessik.RunWindow

// A popover menu button: "label", "symbol", "accessibility", "open", "items" [[title, symbol]…].
Item {
    id: scene
    property var fixture: ({})
    implicitWidth: 300
    implicitHeight: 80 + (button.open ? 44 * (scene.fixture.items || []).length + 16 : 0)

    PopoverMenuButton {
        id: button
        x: 16
        y: 16
        label: scene.fixture.label
        symbol: scene.fixture.symbol !== undefined ? scene.fixture.symbol : "ellipsis"
        accessibility: scene.fixture.accessibility
        items: (scene.fixture.items || []).map(i => ({ "title": String(i[0]),
                                                        "symbol": String(i[1]),
                                                        "action": "" }))
    }
    // A popup opens only in a window: the tool calls this once the scene is shown.
    function windowShown() {
        button.open = scene.fixture.open === true
    }
}
