import QtQuick
import Vessik.Look

// A shelf card; "verdict" and "copies" give its last result.
Item {
    id: scene
    property var fixture: ({})
    implicitWidth: 176
    implicitHeight: card.height + 16
    ShelfCard {
        id: card
        x: 8
        y: 8
        width: 160
        height: implicitHeight
        title: scene.fixture.title !== undefined ? scene.fixture.title : "Card 2"
        detail: scene.fixture.detail !== undefined ? scene.fixture.detail : "64 GB · 812 files"
        verdict: scene.fixture.verdict
        highlighted: scene.fixture.highlighted === true
        dimmed: scene.fixture.dimmed === true
    }
}
