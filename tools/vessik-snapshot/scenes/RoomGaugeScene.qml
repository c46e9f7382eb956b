import QtQuick
import Vessik.Look
import Vessik.Mirror

// The room gauge alone, as tall as it draws, from a drive's free and total bytes.
Item {
    id: scene
    property var fixture: ({})
    readonly property var card: {
        fake.revision
        return fake.card(1, 0)
    }
    implicitWidth: fixture.width || 240
    implicitHeight: gauge.visible ? gauge.implicitHeight : 0
    FakeMirrorModel {
        id: fake
        fixture: {
            const volume = {}
            if (scene.fixture.free !== undefined) volume.free = scene.fixture.free
            if (scene.fixture.total !== undefined) volume.total = scene.fixture.total
            return { first: { label: "Drive", url: "/drive" }, volumes: { "/drive": volume } }
        }
    }
    RoomGauge {
        id: gauge
        width: scene.width
        visible: scene.card.gauge >= 0
        fraction: Math.max(0, scene.card.gauge)
        warns: !!scene.card.gaugeWarns
    }
}
