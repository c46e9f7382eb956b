import QtQuick
import Vessik.Look
import Vessik.RunWindow
import Vessik.RunFake

// The status pill at its own size over a fake run whose notch state the tool sets (from "state"
// given whole, or from "run"); "topInset" the notch's height, "tall" holds it expanded or not.
// A tap logs "call: open()".
Item {
    id: scene
    property var fixture: ({})
    readonly property QtObject run: fake
    implicitWidth: pill.visible ? pill.width : 1
    implicitHeight: pill.visible ? pill.height : 1

    FakeRunModel { id: fake }
    function runReady() {
        if (scene.fixture.tall !== undefined) {
            pill.tall = scene.fixture.tall
            pill.tallUntil = scene.fixture.tall ? 1e12 : -1
        }
    }
    NotchPill {
        id: pill
        run: fake
        topInset: scene.fixture.topInset !== undefined ? scene.fixture.topInset : 0
        onOpen: fake.call("open", [])
    }
}
