import QtQuick
import Vessik.Look
import Vessik.Onboarding

// The left half of every step: the mascot at the front desk, driven by the flow's model. On the
// suit-up step the desk leaves and a swipe over the stage changes the focused part of the look.
Item {
    id: stage
    property var model
    readonly property bool suiting: model.step === "suitUp"
    implicitWidth: 400
    implicitHeight: 560
    width: 400
    height: 560

    // The desk leaves for the suit-up step and comes back after it with a short fade.
    EasedNumber {
        id: deskEase
        target: stage.suiting ? 0 : 1
        motion: ReduceMotion.on ? "instant" : "hoverEase"
    }
    DeskVessikStage {
        id: desk
        anchors.fill: parent
        look: stage.model.look
        asleep: stage.model.asleep
        jumpTrigger: stage.model.jumpTrigger
        tipTrigger: stage.model.tipTrigger
        popTrigger: stage.model.popTrigger
        saluting: false
        showDesk: true
        deskOpacity: deskEase.value
        nameplate: stage.model.step === "meet" ? stage.model.displayName : undefined
        arrivals: undefined
        dinging: stage.model.dinging
        bellTrigger: stage.model.bellTrigger
        bellAction: function() { stage.model.ringBell() }
    }
    Loader {
        anchors.fill: parent
        active: stage.suiting
        sourceComponent: SwipeCatcher {
            Accessible.ignored: true
            onSwiped: (step) => stage.model.cycleRow(stage.model.focusedRow, step)
        }
    }
}
