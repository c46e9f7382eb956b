import QtQuick
import QtTest
import Vessik.Look
import Vessik.RunWindow
import Vessik.RunFake

// The plan column over the fake run: the checks, the skeleton, the question card, the rows'
// panels, the go line, the place rows and the recap.
Item {
    id: root
    width: 900
    height: 900

    Component { id: runComponent; FakeRunModel {} }
    Component { id: columnComponent; PlanColumn { width: 420 } }
    Component { id: cardComponent; QuestionCard { width: 400 } }
    Component { id: placeComponent; PlaceNameRow { width: 300 } }
    Component { id: fieldComponent; TextInput { width: 100; height: 20 } }

    TestCase {
        name: "Plan"
        when: windowShown

        readonly property var go: ({ "kind": "go", "question": "Carry?", "why": "", "items": [],
                                     "options": [{ "label": "Carry 40 clips", "action": "carry" }] })
        function target(label, url) {
            return { "label": label, "url": url, "volumeUUID": null, "volumeName": null,
                     "relative": "" }
        }
        function init() {
            Clock.setNow(0)
            ReduceMotion.on = false
            Trace.isOn = false
        }
        function makeRun(fields) {
            const run = createTemporaryObject(runComponent, root, {})
            run.stage = 2
            run.report = { "media": 40 }
            run.goQuestion = go
            for (const key in (fields || {}))
                run[key] = fields[key]
            run.calls = []
            return run
        }
        function plan(run) {
            return createTemporaryObject(columnComponent, root, { run: run })
        }
        function named(item, name) {
            if (item.objectName === name)
                return item
            const children = item.children || []
            for (let i = 0; i < children.length; ++i) {
                const found = named(children[i], name)
                if (found)
                    return found
            }
            if (item.contentItem && item.contentItem !== item) {
                const inner = named(item.contentItem, name)
                if (inner)
                    return inner
            }
            return null
        }
        // The visible items whose Accessible.name is `name`, from `item` down.
        function withName(item, name, found) {
            found = found || []
            if (!item.visible)
                return found
            if (item.Accessible && item.Accessible.name === name)
                found.push(item)
            const children = item.children || []
            for (let i = 0; i < children.length; ++i)
                withName(children[i], name, found)
            if (item.contentItem && item.contentItem !== item)
                withName(item.contentItem, name, found)
            return found
        }
        function checks(n) {
            const list = []
            for (let i = 0; i < n; ++i)
                list.push({ "tone": i === 0 ? "warn" : "ok", "text": "Check " + i })
            return list
        }

        function test_theChecksToggleOnlyPastFive_data() {
            return [
                { tag: "five", count: 5, rows: 5, toggle: "" },
                { tag: "six", count: 6, rows: 5, toggle: "Show all 6 checks" },
                { tag: "none", count: 0, rows: 0, toggle: "" },
            ]
        }
        function test_theChecksToggleOnlyPastFive(data) {
            const column = plan(makeRun({ planChecks: checks(data.count) }))
            const list = named(column, "checks")
            compare(list.visible, data.count > 0)
            const toggle = named(column, "checksToggle")
            compare(toggle.visible, data.toggle !== "")
            if (data.toggle === "")
                return
            compare(toggle.Accessible.name, data.toggle)
            mouseClick(toggle)
            compare(column.allChecks, true)
            compare(toggle.Accessible.name, "Show fewer")
            compare(withName(list, "Check 5").length + list.children.length > 0, true)
        }

        function test_withoutAReportTheRowsAreSkeletons() {
            const run = makeRun({ report: undefined,
                                  openQuestions: [{ "kind": "name", "question": "Name it?",
                                                    "why": "", "items": [],
                                                    "options": [{ "label": "Yes",
                                                                  "action": "nameYes" }] }] })
            const column = plan(run)
            compare(withName(column, "Reading").length, 2)
            verify(named(column, "questionCard").visible)
            verify(!named(column, "rows").visible)
            verify(!named(column, "goLine").visible)
        }

        function test_theCardFollowsTheQuestions_data() {
            const stopped = { "kind": "stopped", "question": "Stopped.", "why": "", "items": [],
                              "options": [{ "label": "Back to plan", "action": "backToPlan" }] }
            const clock = { "kind": "clock", "question": "Clock?", "why": "", "items": [],
                            "options": [] }
            const chat = [{ "id": "1", "role": "user", "text": "a", "viaModel": false },
                          { "id": "2", "role": "vessik", "text": "b", "viaModel": false },
                          { "id": "3", "role": "done", "text": "c", "viaModel": false },
                          { "id": "4", "role": "user", "text": "d", "viaModel": false },
                          { "id": "5", "role": "vessik", "text": "e", "viaModel": true },
                          { "id": "6", "role": "user", "text": "f", "viaModel": false }]
            return [
                { tag: "one question", stage: 2, questions: [clock], current: undefined,
                  step: "", replies: true, chat: chat, lines: 3 },
                { tag: "three questions", stage: 2, questions: [clock, clock, clock],
                  current: undefined, step: "QUESTION 1 OF 3", replies: true, chat: [],
                  lines: 0 },
                { tag: "blocked", stage: 6, questions: [], current: stopped,
                  step: "STOPPED BEFORE COPYING", replies: false, chat: chat, lines: 3 },
            ]
        }
        function test_theCardFollowsTheQuestions(data) {
            const column = plan(makeRun({ stage: data.stage, openQuestions: data.questions,
                                          currentQuestion: data.current, planChat: data.chat }))
            const loader = named(column, "questionCard")
            verify(loader.item)
            const card = loader.item.children[0]
            compare(card.step, data.step)
            compare(card.replies, data.replies)
            compare(named(card, "replyArea").visible, data.replies)
            compare(card.chat.length, data.lines)
            // The column still shows the plan under the card.
            verify(named(column, "rows").visible)
        }

        function test_theRowsSlideWhenTheCardComesAndGoes() {
            const clock = { "kind": "clock", "question": "Clock?", "why": "", "items": [],
                            "options": [] }
            const run = makeRun({})
            const column = plan(run)
            const rows = named(column, "rows")
            tryVerify(() => column.laidOut, eventWaitMs)
            run.openQuestions = [clock]
            const extent = named(column, "questionCard").height + column.spacing
            verify(extent > column.spacing)
            // The rows stand where they were, then ease down to their place.
            compare(rows.transform[0].y, -extent)
            Clock.setNow(0.1)
            verify(rows.transform[0].y > -extent && rows.transform[0].y < 0)
            Clock.setNow(0.3)
            compare(rows.transform[0].y, 0)
            run.openQuestions = []
            verify(!named(column, "questionCard").visible)
            compare(rows.transform[0].y, extent)
            Clock.setNow(0.6)
            compare(rows.transform[0].y, 0)
            ReduceMotion.on = true
            run.openQuestions = [clock]
            compare(rows.transform[0].y, 0)
        }

        function test_aNewKindOfQuestionEmptiesTheDraft() {
            const a = { "kind": "clock", "question": "A", "why": "", "items": [], "options": [] }
            const run = makeRun({ openQuestions: [a] })
            const column = plan(run)
            let card = named(column, "questionCard").item.children[0]
            card.draft = "half typed"
            run.openQuestions = [Object.assign({}, a, { "question": "A again" })]
            card = named(column, "questionCard").item.children[0]
            compare(card.draft, "half typed")
            run.openQuestions = [Object.assign({}, a, { "kind": "undated" })]
            card = named(column, "questionCard").item.children[0]
            compare(card.draft, "")
        }

        function test_theSendRule_data() {
            return [
                { tag: "words", draft: "  keep both ", suggestion: false, sent: ["keep both"],
                  enabled: true },
                { tag: "empty with a suggestion", draft: "", suggestion: true, sent: ["yes"],
                  enabled: true },
                { tag: "empty", draft: "", suggestion: false, sent: [], enabled: false },
                { tag: "spaces", draft: "   ", suggestion: false, sent: [], enabled: false },
            ]
        }
        function test_theSendRule(data) {
            const card = createTemporaryObject(cardComponent, root, {
                question: { "kind": "clock", "question": "Q", "why": "", "items": [],
                            "options": [{ "label": "A", "action": "clockKeep" }] },
                hasSuggestion: data.suggestion })
            const sent = []
            card.reply.connect(text => sent.push(text))
            card.draft = data.draft
            compare(named(card, "send").enabled, data.enabled)
            compare(Qt.colorEqual(named(card, "sendSymbol").color, Colors.brassInk),
                    data.draft.length > 0 || data.suggestion)
            card.send()
            compare(sent, data.sent)
            compare(card.draft, "")
            card.thinking = true
            verify(named(card, "thinking").visible)
            verify(!named(card, "send").visible)
        }

        function test_theGoLine_data() {
            const red = target("Red", "/media/me/Red")
            return [
                { tag: "one copy, a place for a second", copies: 1, second: [red], media: 40,
                  add: true, back: false },
                { tag: "nothing to copy", copies: 1, second: [red], media: 0, add: false,
                  back: false },
                { tag: "no place for a second", copies: 1, second: [], media: 40, add: false,
                  back: false },
                { tag: "two copies", copies: 2, second: [red], media: 40, add: false,
                  back: true },
            ]
        }
        function test_theGoLine(data) {
            const run = makeRun({ copyCount: data.copies, secondCopyChoices: data.second,
                                  report: { "media": data.media } })
            run.calls = []
            const column = plan(run)
            const line = named(column, "goLine")
            verify(line.visible)
            compare(named(line, "addSecondCopy").visible, data.add)
            compare(named(line, "backToOneCopy").visible, data.back)
            waitForRendering(column, eventWaitMs)
            mouseClick(named(line, "go"))
            compare(run.calls[0], "call: choose(0)")
            if (data.back) {
                mouseClick(named(line, "backToOneCopy"))
                compare(run.calls[1], "set: copyCount = 1")
            }
        }

        function test_theGoLineWaitsForThePlaces() {
            const column = plan(makeRun({ waitingForPlaces: true,
                                          phonePlaces: { "done": 0, "total": 0 } }))
            verify(named(column, "placeReading").visible)
            verify(!named(column, "goLine").visible)
            compare(withName(column, "Reading where they were shot: 0 of 0").length
                    + named(column, "placeReading").children.length > 0, true)
        }

        function test_theFiledRowsTitleAndFolders() {
            const run = makeRun({ layout: "dayTag", shootTag: " Trip ",
                                  landingFolders: { "folders": [{ "folder": "2024/a", "count": 3 },
                                                                { "folder": "2024/b", "count": 1 }],
                                                    "more": 3 } })
            const row = named(plan(run), "filedRow")
            compare(row.headline, "By day, named Trip")
            compare(row.moreLine, "and 3 more folders")
            run.shootTag = " \t"
            compare(row.headline, "By day and shoot name (no name yet)")
        }

        function test_oneChangePanelAtATime() {
            const column = plan(makeRun({}))
            const where = named(column, "whereRow")
            const filed = named(column, "filedRow")
            mouseClick(named(where, "change"))
            tryVerify(() => where.popup.opened, eventWaitMs)
            column.changing = "filed"
            tryVerify(() => filed.popup.opened, eventWaitMs)
            verify(!where.popup.visible)
            filed.popup.close()
            compare(column.changing, null)
            mouseClick(named(filed, "change"))
            tryVerify(() => filed.popup.opened, eventWaitMs)
            column.changing = null
        }

        function test_theRunOpensARowsPanel() {
            const run = makeRun({ openPlanRow: "to" })
            const column = plan(run)
            const where = named(column, "whereRow")
            compare(column.changing, "to")
            tryVerify(() => where.popup.opened, eventWaitMs)
            const cases = [["filed", "filed"], ["camera", "names"], [undefined, null],
                           ["names", "names"], [null, null]]
            for (const [row, open] of cases) {
                run.openPlanRow = row
                compare(column.changing, open, String(row))
            }
            tryVerify(() => !where.popup.visible, eventWaitMs)
        }

        function test_theNamesPanel() {
            const run = makeRun({ camera: { "preset": { "id": "gopro", "make": "GoPro",
                                                        "prefix": "GOPR_" },
                                            "model": "HERO9 Black", "displayName": "GoPro HERO9",
                                            "keepsNames": false, "others": [] } })
            const column = plan(run)
            column.changing = "names"
            const row = named(column, "namesRow")
            tryVerify(() => row.popup.opened, eventWaitMs)
            const prefixRow = withName(row.popup.contentItem, "Prefix GOPR")[0]
            verify(prefixRow)
            mouseClick(prefixRow)
            compare(run.calls, ["set: prefix = \"GOPR\""])
            const autopilot = withName(row.popup.contentItem, "Autopilot")[0]
            verify(!autopilot.enabled)
            compare(autopilot.detail, "Offered after a few clean runs")
            mouseClick(autopilot)
            compare(run.calls.length, 1)
            column.changing = null
        }

        function test_theFiledPanelsMonthsAndPlaces() {
            const places = []
            for (let i = 0; i < 9; ++i)
                places.push({ "found": "Place " + i, "name": "Place " + i, "count": 9 - i })
            const run = makeRun({ layout: "place", foundPlaces: places })
            const column = plan(run)
            column.changing = "filed"
            const row = named(column, "filedRow")
            tryVerify(() => row.popup.opened, eventWaitMs)
            verify(withName(row.popup.contentItem, "Name for Place 7").length > 0)
            compare(withName(row.popup.contentItem, "Name for Place 8").length, 0)
            verify(withName(row.popup.contentItem, "and 1 more places").length > 0)
            compare(withName(row.popup.contentItem, "MONTH FOLDERS").length, 0)
            run.layout = "month"
            tryVerify(() => withName(row.popup.contentItem, "MONTH FOLDERS").length > 0, eventWaitMs)
            column.changing = null
        }

        function test_tabReachesTheRowsAndTheReplyField() {
            const clock = { "kind": "clock", "question": "Clock?", "why": "", "items": [],
                            "options": [] }
            const column = plan(makeRun({ openQuestions: [clock] }))
            const reached = []
            column.forceActiveFocus()
            for (let i = 0; i < 12; ++i) {
                keyClick(Qt.Key_Tab)
                const item = column.Window.activeFocusItem
                if (item)
                    reached.push(item.Accessible.name || item.objectName)
            }
            // The reply field first, then each row's Change, round again.
            compare(reached.slice(0, 4), ["Reply", "Change where", "Change filed", "Change names"])
            compare(reached[4], "Reply")
        }

        function test_bigListsKeepTheirLimits() {
            const items = []
            for (let i = 0; i < 10000; ++i)
                items.push("/media/CARD/DCIM/100CANON/IMG_" + i + ".JPG")
            const places = []
            for (let i = 0; i < 500; ++i)
                places.push({ "found": "Place " + i, "name": i % 2 ? "" : "Place " + i,
                              "count": 500 - i })
            const crowded = { "kind": "undated", "question": "", "why": "", "items": items,
                              "options": [{ "label": "", "action": "carry" }] }
            const run = makeRun({ layout: "place", foundPlaces: places, openQuestions: [crowded],
                                  targets: [target("", "/")], whereLine: ["", "/"] })
            const column = plan(run)
            const card = named(column, "questionCard").item.children[0]
            compare(named(card, "items").children.length - 1, 6)  // six lines and the repeater
            column.changing = "filed"
            const row = named(column, "filedRow")
            tryVerify(() => row.popup.opened, eventWaitMs)
            verify(withName(row.popup.contentItem, "Name for Place 7").length > 0)
            compare(withName(row.popup.contentItem, "Name for Place 8").length, 0)
            verify(withName(row.popup.contentItem, "and 492 more places").length > 0)
            column.changing = null
        }

        function test_aPlaceRowCommits() {
            const place = createTemporaryObject(placeComponent, root,
                                                { found: "Lyon", count: 12, name: "Lyon" })
            const other = createTemporaryObject(fieldComponent, root, { y: 100 })
            const renamed = []
            place.rename.connect(text => renamed.push(text))
            const field = named(place, "placeField")
            compare(named(place, "placeCount").text, "12")
            // Leaving an unchanged name calls nothing; Return always commits.
            field.forceActiveFocus()
            other.forceActiveFocus()
            compare(renamed, [])
            field.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(renamed, ["Lyon"])
            place.draft = "Home"
            compare(named(place, "placeCount").text, "Lyon · 12")
            other.forceActiveFocus()
            compare(renamed, ["Lyon", "Home"])
        }

        // The example's path wraps between folders (or at a hyphen), never inside a name: a
        // column 20 characters wide holds "2024/" and "2024-09-September/" on lines of their own.
        function test_theExamplesPathBreaksBetweenNames() {
            const path = "2024/2024-09-September/GX010203.MP4"
            const column = plan(makeRun({ stage: 3, planRecap: "Planned 40 clips by month.",
                                          planExample: { "original": "/media/c/DCIM/GX010203.MP4",
                                                         "becomes": path },
                                          planChecks: checks(3) }))
            const text = named(column, "exampleBecomes")
            verify(text.visible)
            const metrics = createTemporaryQmlObject("import QtQuick; TextMetrics { text: \"0\" }",
                                                     root)
            metrics.font = text.font
            const advance = metrics.advanceWidth
            column.width = 20 * advance + 24 + 1
            const widths = []
            const record = line => widths.push(line.implicitWidth)
            text.lineLaidOut.connect(record)
            text.forceLayout()
            text.lineLaidOut.disconnect(record)
            verify(widths.length >= 2, "the path wraps: " + widths.length + " lines")
            let at = 0
            for (let i = 0; i < widths.length - 1; ++i) {
                at += Math.round(widths[i] / advance)
                const between = path[at - 1] + path[at]
                verify(!/\w\w/.test(between), "line " + (i + 1) + " ends inside a name: " + between)
            }
        }

        function test_theCarryShowsTheRecapAlone() {
            const column = plan(makeRun({ stage: 3, planRecap: "Planned 40 clips by month.",
                                          planExample: { "original": "/media/c/DCIM/GX01.MP4",
                                                         "becomes": "2024/2024-08-August/GX01.MP4" },
                                          planChecks: checks(3) }))
            verify(named(column, "recap").visible)
            verify(named(column, "example").visible)
            verify(!named(column, "header").visible)
            verify(!named(column, "checks").visible)
            verify(!named(column, "rows").visible)
        }
    }
}
