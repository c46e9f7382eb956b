import QtQuick
import Vessik.Look
import Vessik.Settings

// The settings window's view over the real model the tool makes from the fixture, 980 × 620:
// the fixture's section, trace switch and open camera editor.
Item {
    id: scene
    property var fixture: ({})
    property var model
    implicitWidth: 980
    implicitHeight: 620
    SettingsView {
        id: view
        settings: scene.model
        section: scene.fixture.section || "general"
        chooseFolder: function (done) {}
    }
    Component.onCompleted: {
        if (scene.fixture.trace !== undefined)
            Trace.isOn = scene.fixture.trace
        if (scene.fixture.editing) {
            const pane = view.children.length ? findPane() : null
            if (pane && pane.toggleEditing)
                pane.toggleEditing(scene.fixture.editing)
        }
    }
    function findPane() {
        const stack = [view]
        while (stack.length) {
            const item = stack.pop()
            if (item.objectName === "pane")
                return item.item
            for (let i = 0; i < item.children.length; ++i)
                stack.push(item.children[i])
        }
        return null
    }
}
