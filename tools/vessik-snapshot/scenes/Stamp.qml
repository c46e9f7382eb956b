import QtQuick
import Vessik.Look

// A verdict stamp, or with "mini" the mini stamp; "width" sets the slot's width.
Item {
    id: scene
    property var fixture: ({})
    readonly property bool mini: fixture.mini === true
    readonly property string verdict: fixture.verdict !== undefined ? fixture.verdict : "clearCard"
    readonly property int copies: fixture.copies !== undefined ? fixture.copies : 2

    implicitWidth: mini ? small.implicitWidth + 8
                        : (fixture.width !== undefined ? fixture.width : big.implicitWidth)
    implicitHeight: mini ? small.implicitHeight + 8 : big.implicitHeight

    MiniStamp {
        id: small
        visible: scene.mini
        x: 4
        y: 4
        verdict: scene.verdict
        copies: scene.copies
        onPaper: scene.fixture.onPaper === true
    }
    VerdictStamp {
        id: big
        visible: !scene.mini
        width: scene.fixture.width !== undefined ? scene.fixture.width : implicitWidth
        verdict: scene.verdict
        copies: scene.copies
    }
}
