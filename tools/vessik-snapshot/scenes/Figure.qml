import QtQuick
import Vessik.Look

// The mascot alone; "play" starts a jump, tip or pop at time 0.
Item {
    id: scene
    property var fixture: ({})
    implicitWidth: figure.implicitWidth
    implicitHeight: figure.implicitHeight

    VessikFigure {
        id: figure
        look: scene.fixture.look !== undefined ? Mascot.look(scene.fixture.look)
                                               : Mascot.firstRunLook
        asleep: scene.fixture.asleep === true
        figureWidth: scene.fixture.width !== undefined ? scene.fixture.width : 120
        saluting: scene.fixture.saluting === true
        walking: scene.fixture.walking === true
    }

    Component.onCompleted: {
        if (fixture.play === "jump")
            figure.jumpTrigger += 1
        else if (fixture.play === "tip")
            figure.tipTrigger += 1
        else if (fixture.play === "pop")
            figure.popTrigger += 1
    }
}
