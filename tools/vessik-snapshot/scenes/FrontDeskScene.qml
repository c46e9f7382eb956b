import QtQuick
import Vessik.Look
import Vessik.FrontDesk
import Vessik.Mirror
import Vessik.RunFake
import Vessik.DeskFake

// The front desk over a fake desk and a fake run, at the tool's size (1280 × 800 unless given).
// "desk" holds the desk model's names (guests in any order: the desk's rule orders them;
// "mirror" the mirror model's state, as the mirror's scenes take it);
// "sorter" {state, statusLine, sorts} and "tidier" {stage, isBusy, sourceName, carrying,
// recents} stand for the folder tools; "looked", "looking", "dropTargeted" and "showHistory" are
// the screen's own flags; "trace" as in the run window's scenes. "part" draws one panel alone
// ("guest-panel" or "folder-panel") at "width".
Item {
    id: scene
    property var fixture: ({})
    property string part: ""
    property bool fillsSize: part === ""
    property string fixtureError: ""
    readonly property QtObject run: runFake
    implicitWidth: part === "" ? 1280 : (fixture.width || 560)
    implicitHeight: part === "" ? 800 : panelLoader.implicitHeight

    FakeRunModel { id: runFake }
    FakeDeskScreen { id: screenFake }
    FakeDeskModel { id: deskFake }
    // "mirror" holds the mirror model's state by its names ({stage, …}).
    Component { id: mirrorComponent; FakeMirrorModel {} }
    QtObject {
        id: sorterFake
        readonly property var given: scene.fixture.sorter || ({})
        property string stateName: given.state || "idle"
        property var statusLine: given.statusLine !== undefined ? given.statusLine : null
        property var sorts: given.sorts || []
    }
    QtObject {
        id: tidierFake
        readonly property var given: scene.fixture.tidier || ({})
        property string stage: given.stage || "idle"
        property bool isBusy: !!given.isBusy
        property string sourceName: given.sourceName || ""
        property var carrying: given.carrying !== undefined ? given.carrying : null
        property var recents: given.recents || []
    }

    function applyDesk() {
        const desk = scene.fixture.desk || {}
        for (const key in desk) {
            if (key === "calls" || key === "primaryGuest" || key === "arrivalsLabel"
                    || !(key in deskFake) || typeof deskFake[key] === "function") {
                scene.fixtureError = "the desk has no field " + key
                return
            }
            deskFake[key] = key === "guests" ? DeskScreenRules.orderedGuests(desk[key])
                          : key === "mirror" && desk[key] ? mirrorComponent.createObject(scene,
                                                                { fixture: desk[key] })
                          : desk[key]
        }
    }
    // The history popover opens only in a window: the tool calls this once the scene is shown.
    function windowShown() {
        if (viewLoader.item)
            viewLoader.item.showHistory = !!scene.fixture.showHistory
    }
    Component.onCompleted: {
        applyDesk()
        const trace = scene.fixture.trace
        Trace.isOn = trace !== undefined && trace !== null && trace !== false
        if (Array.isArray(trace)) {
            for (const m of trace)
                Trace.post(m.worker || "code", m.text || "")
        }
        if (scene.part === "") {
            viewLoader.active = true
        } else {
            panelLoader.active = true
        }
    }

    Loader {
        id: viewLoader
        active: false
        anchors.fill: parent
        sourceComponent: FrontDeskView {
            desk: deskFake
            run: runFake
            screen: screenFake
            sorter: sorterFake
            tidier: tidierFake
            looked: scene.fixture.looked ? DeskScreenRules.lookValue(scene.fixture.looked) : null
            looking: !!scene.fixture.looking
            dropTargeted: !!scene.fixture.dropTargeted
        }
    }
    // One panel in its container, with the screen's highlight rule.
    Loader {
        id: panelLoader
        active: false
        width: scene.implicitWidth
        sourceComponent: Item {
            id: holder
            implicitHeight: panel.implicitHeight
            // The screen's flags and what the folder panel reads of the screen.
            QtObject {
                id: flags
                property var desk: deskFake
                property var screen: screenFake
                property var sorter: sorterFake
                property var tidier: tidierFake
                property bool drawsScrollContent: false
                property var looked: scene.fixture.looked
                                     ? DeskScreenRules.lookValue(scene.fixture.looked) : null
                property bool looking: !!scene.fixture.looking
                property bool dropTargeted: !!scene.fixture.dropTargeted
                property bool showFolderSort: false
                readonly property bool someoneWaiting:
                    DeskScreenRules.someoneWaiting(deskFake.guests, deskFake.phone)
                readonly property bool sorterWorking: ["finding", "looking", "naming"]
                                                      .indexOf(sorterFake.stateName) >= 0
            }
            DeskPanel {
                id: panel
                width: holder.width
                name: scene.part
                highlighted: scene.part === "guest-panel" ? flags.someoneWaiting
                             : !flags.someoneWaiting && !flags.sorterWorking
                Loader {
                    width: parent.width
                    sourceComponent: scene.part === "guest-panel" ? guests : folders
                }
            }
            Component {
                id: guests
                GuestPanel {
                    desk: deskFake
                    screen: screenFake
                }
            }
            Component {
                id: folders
                FolderPanel { deskView: flags }
            }
        }
    }
}
