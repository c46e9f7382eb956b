import QtQuick
import Vessik.Look
import Vessik.RunWindow
import Vessik.RunFake

// The whole run window over a fake run, at the tool's size (1280 × 800 unless given). "trace"
// true turns the code-and-agent trace on; a list of {worker, text} also fills it.
// "notesStatus" and "notesJobs" ([{id, state}]) are the library-notes queue's.
Item {
    id: scene
    property var fixture: ({})
    property bool fillsSize: true
    readonly property QtObject run: fake
    implicitWidth: 1280
    implicitHeight: 800

    FakeRunModel { id: fake }
    QtObject {
        id: notes
        property var statusLine: scene.fixture.notesStatus !== undefined
                                 ? scene.fixture.notesStatus : null
        property var jobs: scene.fixture.notesJobs || []
    }
    Component.onCompleted: {
        const trace = scene.fixture.trace
        Trace.isOn = trace !== undefined && trace !== null && trace !== false
        if (Array.isArray(trace)) {
            for (const m of trace)
                Trace.post(m.worker || "code", m.text || "")
        }
    }
    DeskView {
        anchors.fill: parent
        run: fake
        notes: notes
    }
}
