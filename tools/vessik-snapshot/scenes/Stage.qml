import QtQuick
import Vessik.Look

// The desk stage; "bell" gives it a bell action, "play" starts a ring, jump, tip or pop at 0.
Item {
    id: scene
    property var fixture: ({})
    implicitWidth: 400
    implicitHeight: 560

    DeskVessikStage {
        id: stage
        look: scene.fixture.look !== undefined ? Mascot.look(scene.fixture.look)
                                               : Mascot.firstRunLook
        asleep: scene.fixture.asleep === true
        showDesk: scene.fixture.showDesk !== undefined ? scene.fixture.showDesk : true
        nameplate: scene.fixture.nameplate
        arrivals: scene.fixture.arrivals
        dinging: scene.fixture.dinging === true
        saluting: scene.fixture.saluting === true
        bellAction: scene.fixture.bell === true ? function () {} : undefined
    }

    Component.onCompleted: {
        if (fixture.play === "ring")
            stage.bellTrigger += 1
        else if (fixture.play === "jump")
            stage.jumpTrigger += 1
        else if (fixture.play === "tip")
            stage.tipTrigger += 1
        else if (fixture.play === "pop")
            stage.popTrigger += 1
    }
}
