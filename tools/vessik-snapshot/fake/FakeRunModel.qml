import QtQml

// A run for the run window's views without an engine: the run model's names that the views read
// and call, set by a test or a snapshot fixture, and a log of what the views did to it. Absent
// optionals are undefined, as the run model's are in QML.
// `calls` gathers "call: name(args as JSON)" and "set: name = value" lines, in order; writes
// the fake makes itself are not logged. `results` holds what the run's functions of a copy or
// column give (copyTile: {"1": tile}); `control` gives the run a control that logs pause,
// resume and stop.
QtObject {
    id: fake

    // Only the fake has these.
    property var calls: []
    property var results: ({})
    property bool control: false

    // State.
    property int stage: 0
    property var card: undefined
    property var phoneName: undefined
    property bool phoneNeedsTrust: false
    property bool phoneLocked: false
    property bool readingPhone: false
    property var camera: undefined
    property var inventory: undefined
    property var report: undefined
    property bool planning: false
    property int copyCount: 1
    property string cameraName: ""
    property var checked: ({})
    property bool paused: false
    property var summary: undefined
    property var catchingUp: undefined
    property bool ejected: false
    property var toast: undefined
    property var asked: undefined
    property var answer: undefined
    property bool answering: false
    property var escalationAdvice: undefined
    property bool tipsHidden: false
    property int jumpTrigger: 0
    property int bellTrigger: 0
    property bool dinging: false
    property var notesJob: undefined
    property var newFiles: ({})
    // As the model keeps them: the report's count, and copy 1's first new folder, else the plan's
    // first landing folder.
    readonly property var reportMedia: report ? report.media : null
    readonly property string planFolder: {
        const paths = newFiles && newFiles["1"] ? newFiles["1"] : []
        let first = null
        for (const path of paths) {
            const slash = path.lastIndexOf("/")
            const folder = slash < 0 ? "" : path.substring(0, slash)
            if (first === null || folder < first)
                first = folder
        }
        if (first !== null)
            return first.length === 0 ? "/" : first
        const landing = report && report.landing ? report.landing : []
        if (landing.length === 0)
            return ""
        return landing[0].folder.length === 0 ? "/" : landing[0].folder
    }
    property string progressLine: ""
    property var planChat: []
    property bool readingReply: false
    property var suggestedOption: undefined
    property var openPlanRow: undefined
    property var targets: []
    property string layout: "month"
    property string monthStyle: "english"
    property string prefix: ""
    property string shootTag: ""
    property bool remember: true
    property string mode: "askFirst"
    property var otherNames: ({})
    property bool isNewCamera: false
    property var phonePlaces: undefined
    property var planAdvice: undefined

    // Words and derived values, as the run gives them.
    property string deskTitle: ""
    property string deskDetail: ""
    property var tip: undefined
    property string checkInStatus: ""
    property string planStatus: ""
    property string carryStatus: ""
    property var cameraLines: []
    property string newCountLabel: ""
    property var planFootnote: []
    property var whereLine: []
    property var layoutLabel: []
    property var mediaNouns: ["clip", "clips"]
    property var currentQuestion: undefined
    property var rulesTip: undefined
    property var escalationLine: undefined
    property var destinations: []
    property var cameraProfile: ({})
    property var otherCards: []
    property var nextCard: undefined
    property var shelf: ({ "done": {}, "newCounts": {} })
    property var notchState: undefined
    property var visibleNotchState: notchState && !(notchClosedStep !== undefined
                                                    && notchClosedStep !== null
                                                    && notchClosedStep === notchState.stepKey)
                                    ? notchState : undefined
    property var notchClosedStep: undefined
    property string planSummary: ""
    property string planCaption: ""
    property string planRecap: ""
    property var planExample: ({})
    property var planChecks: []
    property var openQuestions: []
    property var goQuestion: undefined
    property var landingFolders: ({ "folders": [], "more": 0 })
    property var layoutChoices: ["month", "day", "dayTag", "custom", "place", "asShot"]
    property var foundPlaces: []
    property var namesLine: []
    property string archiveNoteLine: ""
    property string layoutMixWarning: ""
    property var secondCopyChoices: []
    property var copyChoices: []
    property var volumes: []
    property bool waitingForPlaces: false
    property bool autopilotEligible: false

    // The Hand back column's.
    property var reviewFlags: []
    property bool reviewing: false
    property var handBackAdvice: undefined
    property var cameraNameSuggestion: undefined
    property bool cameraNameAnswered: false
    property var ticketImages: []
    property var shareRunVideo: undefined
    property bool shareVessikOffered: false
    property var blockedError: undefined
    property bool libraryNotesOn: true
    property var filedFolders: []
    property var notesState: ({ "kind": "idle" })
    property var handBackNotes: []
    property var escalation: undefined
    property string parityFillLine: ""

    property bool quiet: false

    function log(line) {
        calls = calls.concat([line])
    }
    function call(name, args) {
        log("call: " + name + "(" + args.map(a => JSON.stringify(a === undefined ? null : a))
                                         .join(", ") + ")")
    }
    // Changes the fake makes itself, not logged as the view's writes.
    function own(change) {
        quiet = true
        change()
        quiet = false
    }
    function written(name, value) {
        if (!quiet)
            log("set: " + name + " = " + JSON.stringify(value))
    }
    onTipsHiddenChanged: written("tipsHidden", tipsHidden)
    onCopyCountChanged: written("copyCount", copyCount)
    onCameraNameChanged: written("cameraName", cameraName)
    // Undefined is the unset start, never a write of the views'.
    onNotchClosedStepChanged: if (notchClosedStep !== undefined)
                                  written("notchClosedStep", notchClosedStep)
    onLayoutChanged: written("layout", layout)
    onMonthStyleChanged: written("monthStyle", monthStyle)
    onPrefixChanged: written("prefix", prefix)
    onShootTagChanged: written("shootTag", shootTag)
    onRememberChanged: written("remember", remember)
    onModeChanged: written("mode", mode)

    function columnPhase(step) {
        const steps = [0, 0, 1, 2, 2, 3, 1]
        const current = steps[stage] !== undefined ? steps[stage] : 0
        return step < current ? "done" : step === current ? "live" : "idle"
    }
    // The views read these properties; the functions give the same.
    readonly property var copyTiles: results.copyTile || ({})
    readonly property var filedExamples: results.filedExample || ({})
    function copyTile(copy) {
        const tiles = results.copyTile || {}
        const tile = tiles[String(copy)]
        return tile === undefined || tile === null ? ({}) : tile
    }
    // What the run gives for a layout and a found place (results.filedExample: {layout: text},
    // results.placeName: {found: name}).
    function filedExample(layout) {
        const examples = results.filedExample || {}
        return examples[layout] !== undefined ? examples[layout] : ""
    }
    function placeName(found) {
        const names = results.placeName || {}
        return names[found] !== undefined ? names[found] : found
    }
    function countText(count) {
        return count === 1 ? "1 " + mediaNouns[0] : count + " " + mediaNouns[1]
    }

    function start() { call("start", []) }
    function tryAgain() { call("tryAgain", []) }
    function carryAgain() { call("carryAgain", []) }
    function planAgain() { call("planAgain", []) }
    function revealCard() { call("revealCard", []) }
    function startParityFill() { call("startParityFill", []) }
    function secondCopyLater() { call("secondCopyLater", []) }
    function declineAutopilot() { call("declineAutopilot", []) }
    function turnOnAutopilot() { call("turnOnAutopilot", []) }
    function stopSecondCopyNudge() { call("stopSecondCopyNudge", []) }
    function saveMeetCard() { call("saveMeetCard", []) }
    function openCopyFolder() { call("openCopyFolder", []) }
    function startLibraryNotes() { call("startLibraryNotes", []) }
    function exportReviewList() { call("exportReviewList", []) }
    function checkInNextCard() { call("checkInNextCard", []) }
    function renameCamera(name) { call("renameCamera", [name]) }
    function revealFolder(folder) { call("revealFolder", [folder]) }
    function revealFile(path) { call("revealFile", [path]) }
    function revealFiles(paths) { call("revealFiles", [paths]) }
    function leaveRun() { call("leaveRun", []) }
    function eject() { call("eject", []) }
    function prepareSecondCopy() { call("prepareSecondCopy", []) }
    function choose(option) { call("choose", [option]) }
    function reply(text) { call("reply", [text]) }
    function renamePlace(found, name) { call("renamePlace", [found, name]) }
    function setTarget(target, copy) { call("setTarget", [target, copy]) }
    function startEditingCopies() { call("startEditingCopies", []) }
    function chooseFolder(copy) { call("chooseFolder", [copy]) }
    function setOtherCameraName(key, name) { call("setOtherCameraName", [key, name]) }
    function switchCard(card) { call("switchCard", [card]) }
    function togglePause() {
        call("togglePause", [])
        if (stage !== 3 || !control)
            return
        own(() => { paused = !paused })
        log("call: control." + (paused ? "pause" : "resume") + "()")
    }
    function stopCarry() {
        call("stopCarry", [])
        if (stage !== 3 || !control)
            return
        own(() => { paused = false })
        log("call: control.stop()")
    }
    // The run's rule: a question that is empty once trimmed is ignored.
    function ask(question) {
        call("ask", [question])
        const trimmed = String(question).trim()
        if (trimmed.length === 0)
            return
        own(() => {
            asked = trimmed
            answer = undefined
            answering = true
            tipsHidden = false
        })
    }
    function clearAnswer() {
        call("clearAnswer", [])
        own(() => {
            asked = undefined
            answer = undefined
            answering = false
        })
    }
}
