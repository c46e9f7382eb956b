import QtQuick
import Vessik.Look

// A memory card; "scale" sizes the whole card.
Item {
    id: scene
    property var fixture: ({})
    implicitWidth: card.implicitWidth
    implicitHeight: card.implicitHeight
    CardObject {
        id: card
        anchors.fill: parent
        name: scene.fixture.name !== undefined ? scene.fixture.name : "Summer"
        model: scene.fixture.model !== undefined ? scene.fixture.model : "Extreme Pro 128 GB"
        details: scene.fixture.details !== undefined ? scene.fixture.details
                                                     : "1,204 photos · 38 clips"
        cardScale: scene.fixture.scale !== undefined ? scene.fixture.scale : 1
    }
}
