import QtQuick
import Vessik.Look
import Vessik.RunWindow

// The library-notes panel in its glow: "state" ({"kind": …} as vessik-app-tool notes prints
// one), "trace" (true, or a list of live moments {worker, key, text}), "width".
Item {
    id: scene
    property var fixture: ({})
    readonly property var notesState: fixture.state || ({ "kind": "idle" })
    implicitWidth: (fixture.width !== undefined ? fixture.width : 360) + 32
    implicitHeight: panel.implicitHeight + 48

    Component.onCompleted: {
        const trace = scene.fixture.trace
        Trace.isOn = trace !== undefined && trace !== null && trace !== false
        if (Array.isArray(trace)) {
            for (const m of trace)
                Trace.begin(m.key || "", m.worker || "code", m.text || "")
        }
    }
    Item {
        x: 16
        y: 16
        width: scene.implicitWidth - 32
        height: panel.implicitHeight + 16
        LibraryNotesPanel {
            id: panel
            x: 8
            y: 8
            width: parent.width - 16
            notes: scene.notesState
        }
        DemoGlow {
            anchors.fill: parent
            readonly property bool agentWords: Trace.moments.length >= 0
                                               && Trace.hasLiveMoment("agent", "notes.words")
            worker: HandBackRules.notesGlow(scene.notesState, agentWords)
            live: scene.notesState.kind === "working"
            radius: 8
            tag: true
        }
    }
}
