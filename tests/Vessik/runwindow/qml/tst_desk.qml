import QtQuick
import QtTest
import Vessik.Look
import Vessik.RunWindow
import Vessik.RunFake

// The run window over the fake run: the top bar, the columns, the mascot's corner, and the
// Check in and Carry contents.
Item {
    id: root
    width: 1280
    height: 800

    Component { id: runComponent; FakeRunModel {} }
    Component { id: viewComponent; DeskView { width: 1280; height: 800 } }
    Component { id: smallViewComponent; DeskView { width: 1100; height: 760 } }
    Component {
        id: notesComponent
        QtObject {
            property var statusLine: undefined
            property var jobs: []
        }
    }
    Component { id: stateComponent; DeskState {} }
    Component { id: checkInComponent; CheckInContent { width: 260 } }
    Component { id: carryComponent; CarryContent { width: 480 } }
    // The run, the desk and the plan content made and let go together: the open plan reads its
    // run whenever it is there.
    Component {
        id: planComponent
        Item {
            property alias run: planRun
            property alias content: planContent
            FakeRunModel { id: planRun }
            DeskState { id: planState; run: planRun }
            PlanContent { id: planContent; desk: planState; width: parent.width }
        }
    }

    TestCase {
        name: "Desk"
        when: windowShown

        function init() {
            Clock.setNow(0)
            ReduceMotion.on = false
            Trace.isOn = false
        }
        function makeRun(fields) {
            const run = createTemporaryObject(runComponent, root, {})
            for (const key in (fields || {}))
                run[key] = fields[key]
            run.calls = []
            return run
        }
        function desk(run, notes) {
            return createTemporaryObject(viewComponent, root,
                                         { run: run, notes: notes || null })
        }
        function named(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = named(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }
        function settle() {
            Clock.advance(2)
            wait(0)
        }

        function test_theRailFollowsTheStage_data() {
            return [
                { tag: "checkIn", stage: 1, done: [], current: 0, label: "Check in" },
                { tag: "blocked", stage: 6, done: [0], current: 1, label: "Plan" },
                { tag: "recount", stage: 4, done: [0, 1], current: 2, label: "Carry" },
                { tag: "done", stage: 5, done: [0, 1, 2, 3], current: -1, label: "Hand back" },
            ]
        }
        function test_theRailFollowsTheStage(data) {
            const view = desk(makeRun({ stage: data.stage }))
            const rail = named(view, "rail")
            compare(rail.Accessible.name, "Run progress: " + data.label)
            for (let i = 0; i < 4; ++i) {
                const dot = named(view, "dot" + i)
                const halo = named(view, "halo" + i)
                const expected = data.done.indexOf(i) >= 0 ? Colors.ink
                               : i === data.current ? Colors.brass : Colors.lineStrong
                verify(Qt.colorEqual(dot.color, expected), "dot " + i)
                compare(halo.visible, i === data.current, "halo " + i)
            }
        }

        function test_theFrontDeskButton_data() {
            return [
                { tag: "plan", stage: 2, enabled: true,
                  help: "Nothing has been copied. The card stays in." },
                { tag: "carry", stage: 3, enabled: false,
                  help: "Vessik is carrying. Stop it first to go back to the Front Desk." },
                { tag: "recount", stage: 4, enabled: false,
                  help: "Vessik is carrying. Stop it first to go back to the Front Desk." },
                { tag: "done", stage: 5, enabled: true,
                  help: "Done here. The card stays in; library notes keep going." },
            ]
        }
        function test_theFrontDeskButton(data) {
            const run = makeRun({ stage: data.stage })
            const view = desk(run)
            const button = named(view, "frontDeskButton")
            compare(button.enabled, data.enabled)
            compare(view.frontDeskHelp, data.help)
            mouseClick(button)
            compare(run.calls.indexOf("call: leaveRun()") >= 0, data.enabled)
        }

        function test_theViewStartsTheRun() {
            const run = createTemporaryObject(runComponent, root, { stage: 1 })
            desk(run)
            verify(run.calls.indexOf("call: start()") >= 0)
        }

        function test_theBadgeShowsAnotherRunsNotes_data() {
            return [
                { tag: "earlier run's job", own: undefined, working: "A", line: true },
                { tag: "this run's job", own: { id: "A" }, working: "A", line: false },
                { tag: "nothing working", own: undefined, working: undefined, line: false },
            ]
        }
        function test_theBadgeShowsAnotherRunsNotes(data) {
            const notes = createTemporaryObject(notesComponent, root, {
                statusLine: "Notes: 3 of 10 files",
                jobs: data.working ? [{ id: data.working, state: "working" }] : []
            })
            const view = desk(makeRun({ stage: 5, notesJob: data.own }), notes)
            compare(named(view, "badgeText").text,
                    data.line ? "Notes: 3 of 10 files" : "Offline · never deletes")
        }

        function test_theCaptionHidesForTheBubble() {
            const run = makeRun({ stage: 3, deskTitle: "Carrying.", tip: "Leave it plugged in." })
            const view = desk(run)
            settle()
            const caption = named(view, "captionColumn")
            compare(caption.opacity, 0)
            verify(caption.Accessible.ignored)
            verify(named(view, "speechBubble").visible)
            run.tipsHidden = true
            settle()
            compare(caption.opacity, 1)
            verify(!named(view, "speechBubble").visible)
            // Tips hidden and nobody talking: the ask button brings the tip back.
            const ask = named(view, "askButton")
            verify(ask.visible)
            run.calls = []
            mouseClick(ask)
            compare(run.calls, ["set: tipsHidden = false"])
            settle()
            verify(named(view, "speechBubble").visible)
        }

        // The bubble's rectangle and a column's, in the view.
        function box(view, item) {
            const p = item.mapToItem(view, 0, 0)
            return { x: p.x, y: p.y, right: p.x + item.width, bottom: p.y + item.height }
        }

        function test_theBubbleNeverRisesOverTheColumns_data() {
            const done = { verdict: { clearCard: { copies: 2 } }, media: 212, jobId: "j1",
                           verifiedCopies: [1, 2] }
            return [
                { tag: "carrying", fields: { stage: 3, tip: "Leave the card in until the "
                                             + "stamp lands; pulling it early means a recount." } },
                { tag: "done, escalated", fields: {
                    stage: 5, summary: done, cameraNameSuggestion: "Blue cam",
                    rulesTip: "Keep the card in until the stamp lands.",
                    escalationLine: "Two clips were dark; have a look at them before you "
                                    + "format the card." } },
            ]
        }
        function test_theBubbleNeverRisesOverTheColumns(data) {
            const view = createTemporaryObject(smallViewComponent, root,
                                               { run: makeRun(data.fields), notes: null })
            settle()
            const bubble = named(view, "speechBubble")
            verify(bubble.visible)
            const top = box(view, bubble).y
            for (let i = 0; i < 4; ++i) {
                const column = named(view, "column" + i)
                if (column.visible)
                    verify(box(view, column).bottom <= top,
                           "column " + i + " ends at " + box(view, column).bottom
                           + ", the bubble starts at " + top)
            }
        }

        function test_theHandBackButtonsWrapInRows() {
            const run = makeRun({ stage: 5, cameraNameSuggestion: "Blue cam",
                                  shareVessikOffered: true,
                                  summary: { verdict: { clearCard: { copies: 2 } }, media: 212,
                                             jobId: "j1", verifiedCopies: [1, 2] } })
            const view = createTemporaryObject(smallViewComponent, root, { run: run, notes: null })
            settle()
            const flow = named(view, "footerFlow")
            verify(flow.width < 560)
            // Eject, Share and More side by side, the suggestion at most one row below: not
            // four rows of buttons.
            verify(flow.height < 2 * 44 + 8 + 1, "the footer's buttons take " + flow.height)
        }

        function test_theBubbleStaysAwayWhileChecking() {
            const run = makeRun({ stage: 2, asked: "Why?", tip: "A tip." })
            const view = desk(run)
            settle()
            verify(!named(view, "speechBubble").visible)
            verify(!named(view, "askButton").visible)
            compare(named(view, "captionColumn").opacity, 1)
        }

        function test_theColumnsTakeTheirWidths() {
            const run = makeRun({ stage: 3 })
            const view = desk(run)
            settle()
            const stage = named(view, "deskStage")
            const widths = DeskRules.columnWidths(stage.width, 3, null)
            for (let i = 0; i < 4; ++i)
                fuzzyCompare(named(view, "column" + i).width, widths[i], 0.01)
            // A done column opens by its button; a new step folds it again.
            run.stage = 5
            settle()
            verify(named(view, "column2").children.length > 0)
            compare(stage.desk.isFolded(2), true)
            stage.desk.foldOf(2).toggle()
            compare(stage.desk.peek, 2)
            compare(stage.desk.isFolded(2), false)
            run.stage = 2
            compare(stage.desk.peek, null)
        }

        function test_theBellStandsAfterAClearRun() {
            const run = makeRun({ stage: 5, summary: { verdict: { clearCard: { copies: 2 } } } })
            const view = desk(run)
            verify(named(view, "bell").visible)
            compare(named(view, "ding").opacity, 0)
            run.dinging = true
            compare(named(view, "ding").opacity, 1)
            verify(named(view, "figure").saluting)
            run.summary = { verdict: { partial: { verified: 1, required: 2 } } }
            verify(!named(view, "bell").visible)
        }

        function test_theCheckInObject_data() {
            const card = { url: "/media/me/CARD", name: "CARD" }
            return [
                { tag: "card without its camera", fields: { stage: 1, card: card }, object: "" },
                { tag: "card", fields: { stage: 2, card: card,
                  camera: { preset: { id: "gopro", make: "GoPro" }, displayName: "Hero" },
                  cameraProfile: { name: "Hero" } }, object: "card", model: "GoPro" },
                { tag: "renamed camera", fields: { stage: 2, card: card,
                  camera: { preset: { id: "gopro", make: "GoPro" }, displayName: "HERO9 Black" },
                  cameraProfile: { name: "Dive cam" } }, object: "card", model: "HERO9 Black" },
                { tag: "phone without a name", fields: { stage: 2, phoneName: null },
                  object: "" },
                { tag: "ejected", fields: { stage: 5, card: card, ejected: true,
                  camera: { preset: { id: "gopro", make: "GoPro" }, displayName: "Hero" } },
                  object: "" },
            ]
        }
        function test_theCheckInObject(data) {
            const run = makeRun(data.fields)
            const state = createTemporaryObject(stateComponent, root, { run: run })
            const content = createTemporaryObject(checkInComponent, root, { desk: state })
            compare(content.object, data.object)
            compare(named(content, "chips").visible, data.object !== "")
            if (data.object === "card")
                compare(named(content, "cardObject").model, data.model)
        }

        function test_aPhoneWithoutANameAndItsScreens() {
            const run = makeRun({ stage: 2, phoneName: "", phoneNeedsTrust: true, phoneLocked: true })
            const state = createTemporaryObject(stateComponent, root, { run: run })
            const content = createTemporaryObject(checkInComponent, root, { desk: state })
            compare(content.object, "phone")
            compare(named(content, "phoneObject").screen, "trust")
            run.phoneNeedsTrust = false
            compare(named(content, "phoneObject").screen, "locked")
            run.phoneName = undefined
            compare(content.object, "")
        }

        function test_theOtherCardsOnTheShelf() {
            const card = { volume: { url: "/media/me/B", name: "B" }, title: "B card",
                           make: "Sony", volumeName: "B", autopilot: false }
            const run = makeRun({ stage: 3, otherCards: [card], nextCard: card })
            const state = createTemporaryObject(stateComponent, root, { run: run })
            const content = createTemporaryObject(checkInComponent, root, { desk: state })
            verify(named(content, "alsoPluggedIn").visible)
            // While carrying the next card waits, dimmed, and cannot be switched to.
            let tile = null
            const grid = named(content, "alsoPluggedIn").children[1]
            for (let i = 0; i < grid.children.length; ++i)
                if (grid.children[i].title === "B card")
                    tile = grid.children[i]
            verify(tile)
            compare(tile.detail, "Next")
            verify(tile.dimmed)
            verify(!tile.enabled)
            mouseClick(tile)
            compare(run.calls, [])
            run.stage = 5
            compare(tile.detail, "B")
            verify(tile.highlighted)
            mouseClick(tile)
            compare(run.calls.length, 1)
            verify(run.calls[0].startsWith("call: switchCard("))
            run.shelf = { done: { "/media/me/B": { verdict: "clearCard", copies: 2 } }, newCounts: {} }
            compare(tile.detail, "Done")
            verify(!tile.enabled)
            run.stage = 0
            verify(!named(content, "alsoPluggedIn").visible)
        }

        function test_theCarryColumn_data() {
            return [
                { tag: "check in, one copy", stage: 1, copies: 1, slot: false, hint: false,
                  controls: false },
                { tag: "plan, one copy", stage: 2, copies: 1, slot: true, hint: false,
                  controls: false },
                { tag: "plan, two copies", stage: 2, copies: 2, slot: false, hint: false,
                  controls: false },
                { tag: "carry, one copy", stage: 3, copies: 1, slot: false, hint: true,
                  controls: true },
                { tag: "catching up", stage: 3, copies: 2, catchingUp: 2, slot: false,
                  hint: false, controls: false },
                { tag: "recount", stage: 4, copies: 1, slot: false, hint: true,
                  controls: false },
            ]
        }
        function test_theCarryColumn(data) {
            const tile = { label: "Blue", meta: "", tone: "ready", progress: 0, note: "",
                           count: "", dashed: false }
            const run = makeRun({ stage: data.stage, copyCount: data.copies,
                                  catchingUp: data.catchingUp,
                                  results: { copyTile: { "1": tile, "2": tile } } })
            const state = createTemporaryObject(stateComponent, root, { run: run })
            const content = createTemporaryObject(carryComponent, root, { desk: state })
            verify(named(content, "tile1").visible)
            compare(named(content, "tile2").visible, data.copies === 2)
            compare(named(content, "addSecondCopy").visible, data.slot)
            compare(named(content, "oneCopyHint").visible, data.hint)
            compare(named(content, "controls").visible, data.controls)
            if (data.slot) {
                mouseClick(named(content, "addSecondCopy"))
                compare(run.calls, ["call: prepareSecondCopy()"])
            }
        }

        // The folded plan's folder: two lines at most, broken only after a "/" though names hold
        // spaces, and every cut marked with an ellipsis.
        function test_theFoldedPlansFolderBreaksAfterASlash_data() {
            return [
                { tag: "a short path", folder: "2026/2026-12", width: 200 },
                { tag: "a day and shoot", width: 200,
                  folder: "2026/2026-12-07 Grandmothers ninetieth birthday at the lake house" },
                { tag: "a name longer than a line", width: 120,
                  folder: "Grandmothers ninetieth birthday at the lake house" },
                { tag: "a deep path", width: 200,
                  folder: "2026/Trips and more/Lisbon to Porto by the coast/Day one in the rain/Evening" },
                { tag: "two lines whole", width: 200,
                  folder: "2026/Lisbon to Porto by the/coast road" },
            ]
        }
        function test_theFoldedPlansFolderBreaksAfterASlash(data) {
            const made = createTemporaryObject(planComponent, root, { width: data.width })
            made.run.report = { media: 4, landing: [{ folder: data.folder }] }
            made.run.stage = 5
            const folder = named(made.content, "folder")
            verify(folder.visible)
            verify(!folder.truncated)
            const lines = folder.text.split("\n")
            verify(lines.length <= 2, folder.text)
            compare(folder.lineCount, lines.length)
            for (let i = 0; i + 1 < lines.length; ++i)
                verify(lines[i].endsWith("/"), folder.text)
            verify(folder.contentWidth <= data.width, folder.text)
            const whole = lines.join("") === data.folder
            verify(whole || folder.text.indexOf("\u2026") >= 0, folder.text)
            if (data.tag === "a short path" || data.tag === "two lines whole")
                verify(whole, folder.text)
        }

        function test_pauseAndResume() {
            const run = makeRun({ stage: 3, control: true })
            const state = createTemporaryObject(stateComponent, root, { run: run })
            const content = createTemporaryObject(carryComponent, root, { desk: state })
            const pause = named(content, "pauseButton")
            compare(pause.text, "Pause")
            mouseClick(pause)
            compare(pause.text, "Resume")
            mouseClick(pause)
            compare(run.calls, ["call: togglePause()", "call: control.pause()",
                                "call: togglePause()", "call: control.resume()"])
        }
    }
}
