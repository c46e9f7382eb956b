import QtQuick
import Vessik.Look
import Vessik.Mirror

// The mirror sheet at its own size over a stand-in model.
Item {
    id: scene
    property var fixture: ({})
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
        anchors.fill: parent
        model: fake
        allFolders: scene.fixture.allFolders || 0
        drawsScrollContent: true
        close: function () { fake.note("call: close()") }
    }
}
