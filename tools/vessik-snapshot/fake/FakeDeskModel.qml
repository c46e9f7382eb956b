import QtQml
import Vessik.FrontDesk

// A front desk for the desk's views without an engine: the desk model's names that the views
// read and call, set by a test or a snapshot fixture, and a log of what the views called.
// `guests` are given in display order (DeskScreenRules.orderedGuests); the primary card and the
// arrivals follow from them by the desk's own rules. `calls` gathers "call: name(args as JSON)".
QtObject {
    id: fake

    // Only the fake has these.
    property var calls: []

    property bool asleep: false
    property bool scanning: false
    property int jumpTrigger: 0
    property int bellTrigger: 0
    property bool dinging: false
    property string line: ""
    property string sub: ""
    property var guests: []
    property bool copiesVisible: true
    property bool started: true
    property var phone: undefined
    property var outOfStepTitle: undefined
    property var outOfStepSentence: undefined
    property var filling: undefined
    property var fillResult: undefined
    property var mirror: null
    property var copyRows: []
    property var spareDrives: []
    property var drivesSentence: undefined
    property int mirrorCandidates: 0
    property var fillTarget: undefined
    property var runs: []
    property var notesStatus: undefined
    property var look: ({})
    readonly property var primaryGuest: DeskScreenRules.primaryGuest(guests)
    readonly property var arrivalsLabel: DeskScreenRules.arrivalsLabel(guests, phone)

    function call(name, args) {
        calls = calls.concat(["call: " + name + "("
                              + args.map(a => JSON.stringify(a === undefined ? null : a))
                                    .join(", ") + ")"])
    }
    function start() { call("start", []) }
    function ringBell() { call("ringBell", []) }
    function eject(path) { call("eject", [path]) }
    function handOff(path) { call("handOff", [path]) }
    function addCopy(path) { call("addCopy", [path]) }
    function replaceCopy(index, path) { call("replaceCopy", [index, path]) }
    function openMirror() { call("openMirror", []) }
    function mirrorClosed() { call("mirrorClosed", []) }
    function fillMissing() { call("fillMissing", []) }
}
