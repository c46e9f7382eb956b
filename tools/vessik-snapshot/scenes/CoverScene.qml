import QtQuick
import Vessik.Library

// One cover tile; its picture, when given, is a thumbnail of that colour.
Item {
    id: scene
    property var fixture
    width: (fixture.width !== undefined ? fixture.width : 168) + 16
    implicitHeight: cover.implicitHeight + 16

    Cover {
        id: cover
        x: 8
        y: 8
        width: scene.width - 16
        thumb: sceneThumb
        name: scene.fixture.name !== undefined ? scene.fixture.name : ""
        away: scene.fixture.away === true
        meta: scene.fixture.meta !== undefined ? scene.fixture.meta : ""
    }
}
