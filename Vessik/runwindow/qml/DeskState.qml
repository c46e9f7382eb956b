import QtQml
import Vessik.Look
import Vessik.RunWindow

// The desk stage's own state (the peeked column and the stop question) and what the columns
// derive from the run: the step, folds, who talks, whether the carry can be paused.
QtObject {
    id: desk
    property var run: null
    // The done column the user opened again, or null; cleared whenever the step changes.
    property var peek: null
    property bool allFolders: false
    property bool allFlags: false
    // The "Stop carrying?" question is up.
    property bool confirmStop: false
    // A change panel of the plan column is open.
    property bool popoverOpen: false

    readonly property int runStage: run ? run.stage : 0
    readonly property int step: DeskRules.step(runStage)
    readonly property bool endedClear: run ? DeskRules.endedClear(runStage, run.summary) : false
    readonly property bool carryingLive: run ? DeskRules.carryingLive(runStage, run.paused,
                                                                      run.catchingUp) : false
    readonly property var bubbleFacts: run ? {
        "asked": run.asked,
        "rulesTip": run.rulesTip,
        "escalationLine": run.escalationLine,
        "tipsHidden": run.tipsHidden,
        "tip": run.tip
    } : ({})
    readonly property bool bubbleShows: run ? DeskRules.bubbleShows(runStage, bubbleFacts) : false
    readonly property bool askButtonShows: run ? DeskRules.askButtonShows(runStage, bubbleFacts)
                                               : false
    // Pause and Stop are offered: carrying, and no copy being caught up.
    readonly property bool carryControlsShow: runStage === 3 && run !== null
                                              && (run.catchingUp === null
                                                  || run.catchingUp === undefined)

    function isFolded(index) { return DeskRules.isFolded(runStage, index, peek) }
    function phaseOf(index) { return DeskRules.phase(runStage, index) }
    // {open, toggle} for a column that can fold, else null.
    function foldOf(index) {
        const f = DeskRules.fold(runStage, index, peek)
        if (f === null || f === undefined)
            return null
        return {
            "open": f.open,
            "toggle": function () { desk.peek = DeskRules.toggledPeek(desk.peek, index) }
        }
    }
    function togglePause() {
        if (run)
            run.togglePause()
    }

    onStepChanged: peek = null
    // Another job's summary starts the landed folders short again.
    readonly property var summaryJob: run && run.summary ? run.summary.jobId : null
    onSummaryJobChanged: allFolders = false
}
