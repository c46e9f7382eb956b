import QtQml

// The Tidy window's scene model: reads come from the scene's Tidier (loaded from the fixture);
// operations are logged as "call: name(args as JSON)" and the fields the views write as
// "set: name = value"; neither reaches it, so no job runs and the scene stays as the fixture
// set it. Nothing is logged before `recording` is set.
QtObject {
    id: recorder
    property bool recording: false
    property var calls: []

    readonly property string stage: sceneTidier.stage
    readonly property string source: sceneTidier.source
    readonly property var scan: sceneTidier.scan
    readonly property var reading: sceneTidier.reading
    readonly property var plan: sceneTidier.plan
    readonly property bool hasScan: sceneTidier.hasScan
    readonly property bool hasPlan: sceneTidier.hasPlan
    readonly property bool hasSummary: sceneTidier.hasSummary
    readonly property bool planning: sceneTidier.planning
    readonly property var carrying: sceneTidier.carrying
    readonly property var started: sceneTidier.started
    readonly property bool paused: sceneTidier.paused
    readonly property var summary: sceneTidier.summary
    readonly property var undoneCount: sceneTidier.undoneCount
    readonly property bool undoing: sceneTidier.undoing
    readonly property var problem: sceneTidier.problem
    readonly property var recents: sceneTidier.recents
    readonly property var prefixes: sceneTidier.prefixes
    readonly property int planGeneration: sceneTidier.planGeneration
    readonly property bool isBusy: sceneTidier.isBusy
    readonly property string sourceName: sceneTidier.sourceName
    readonly property bool needsUndatedAnswer: sceneTidier.needsUndatedAnswer
    readonly property bool canReorganizeInPlace: sceneTidier.canReorganizeInPlace
    readonly property bool canUndo: sceneTidier.canUndo
    readonly property string stageLine: sceneTidier.stageLine
    readonly property string planSentence: sceneTidier.planSentence
    readonly property string title: sceneTidier.title
    readonly property var steps: sceneTidier.steps
    readonly property var checkInView: sceneTidier.checkInView
    readonly property var planView: sceneTidier.planView
    readonly property var carryView: sceneTidier.carryView
    readonly property var handBackView: sceneTidier.handBackView
    readonly property var refineView: sceneTidier.refineView
    readonly property var refineRows: sceneTidier.refineRows

    // The fields the views may write.
    property var refining: sceneTidier.refining
    property string layout: sceneTidier.layout
    property bool monthNumbers: sceneTidier.monthNumbers
    property bool keepNames: sceneTidier.keepNames
    property string mode: sceneTidier.mode
    property var undated: sceneTidier.undated
    property string target: sceneTidier.target
    onRefiningChanged: wrote("refining")
    onLayoutChanged: wrote("layout")
    onMonthNumbersChanged: wrote("monthNumbers")
    onKeepNamesChanged: wrote("keepNames")
    onModeChanged: wrote("mode")
    onUndatedChanged: wrote("undated")
    onTargetChanged: wrote("target")

    function log(line) {
        if (recording)
            calls = calls.concat([line])
    }
    function json(value) {
        return JSON.stringify(value === undefined ? null : value)
    }
    // A change that only follows the Tidier is no write; a write is logged, never handed on (a
    // new option would plan again), and the field follows the Tidier again.
    function wrote(name) {
        const value = recorder[name]
        if (json(value) === json(sceneTidier[name]))
            return
        log("set: " + name + " = " + json(value))
        recorder[name] = Qt.binding(() => sceneTidier[name])
    }
    function call(name, args) {
        log("call: " + name + "(" + args.map(json).join(", ") + ")")
    }

    // Pure reads, answered by the Tidier.
    function columnWidths(width, peek) { return sceneTidier.columnWidths(width, peek) }
    function prefixFor(camera) { return sceneTidier.prefixFor(camera) }
    function previewFolders(showAll) { return sceneTidier.previewFolders(showAll) }

    // Operations: logged only.
    function chooseFolder() { call("chooseFolder", []) }
    function checkIn(folder) { call("checkIn", [folder]) }
    function startOver() { call("startOver", []) }
    function chooseTarget() { call("chooseTarget", []) }
    function carry() { call("carry", []) }
    function pause() { call("pause", []) }
    function resume() { call("resume", []) }
    function stop() { call("stop", []) }
    function undo() { call("undo", []) }
    function setPrefix(camera, text) { call("setPrefix", [camera, text]) }
    function startRefining(root) { call("startRefining", [root]) }
    function chooseRefineFolder(folder) { call("chooseRefineFolder", [folder]) }
    function chooseRefineSplit(split) { call("chooseRefineSplit", [split]) }
    function applyRefining() { call("applyRefining", []) }
    function undoRefining() { call("undoRefining", []) }
    function saveReceipt(path) { call("saveReceipt", [path]) }
    function revealTidied() { call("revealTidied", []) }
    function refineTidied(folder) { call("refineTidied", [folder]) }
    function revealRefined() { call("revealRefined", []) }
}
