import QtQuick
import Vessik.Look
import Vessik.Mirror

// The mirror sheet over a stand-in model, as the front desk shows it: 780 × 640 at the middle of
// the window (--size), or alone at its own size.
Item {
    id: scene
    property var fixture: ({})
    readonly property bool fillsSize: true
    implicitWidth: 780
    implicitHeight: 640
    Component.onCompleted: {
        const trace = fixture.trace || {}
        Trace.isOn = !!trace.on
        for (const m of (trace.moments || []))
            Trace.post(m.worker || "code", m.text || "")
    }
    FakeMirrorModel {
        id: fake
        objectName: "mirror"
        fixture: Object.assign({}, scene.fixture.mirror || {}, { volumes: scene.fixture.volumes || {} })
    }
    MirrorSheet {
        anchors.centerIn: parent
        width: Math.min(780, scene.width)
        height: Math.min(640, scene.height)
        model: fake
        allFolders: scene.fixture.allFolders || 0
        close: function () { fake.note("call: close()") }
    }
}
