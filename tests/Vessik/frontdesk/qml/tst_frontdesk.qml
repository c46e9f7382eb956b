import QtQuick
import QtTest
import Vessik.Look
import Vessik.FrontDesk
import Vessik.Mirror
import Vessik.RunFake
import Vessik.DeskFake

// The front desk screen over the fake desk, screen and run: the lobby and tiles, the panels'
// highlight, the copies, the folder panel, the history and what the views call.
Item {
    id: root
    width: 1280
    height: 800

    Component { id: deskComponent; FakeDeskModel {} }
    Component { id: screenComponent; FakeDeskScreen {} }
    Component { id: runComponent; FakeRunModel {} }
    Component {
        id: toolComponent
        QtObject {
            property string stateName: "idle"
            property var statusLine: null
            property var sorts: []
            property string stage: "idle"
            property bool isBusy: false
            property string sourceName: ""
            property var carrying: null
            property var recents: []
        }
    }
    Component { id: viewComponent; FrontDeskView { width: 1280; height: 800 } }
    Component { id: smallViewComponent; FrontDeskView { width: 1100; height: 760 } }
    Component { id: historyComponent; HistoryList { width: 328 } }
    Component { id: mirrorComponent; FakeMirrorModel {} }

    readonly property var cardDone: ({ verdict: "clearCard", at: 1700000000, copies: 2 })

    function card(name, fields) {
        const g = { path: "/media/me/" + name, name: name, title: name, make: "Sony",
                    counting: false, newCount: 3, alreadySafe: 0, autopilot: false, isNew: false }
        for (const key in (fields || {}))
            g[key] = fields[key]
        return g
    }
    function run(jobId, fields) {
        const r = { jobId: jobId, date: "2026-03-04T10:15:00Z", camera: "Blue cam", media: 212,
                    copied: 212, alreadyPresent: 0, bytes: 10,
                    verdict: { clearCard: { copies: 2 } }, copies: ["A", "B"] }
        for (const key in (fields || {}))
            r[key] = fields[key]
        return r
    }

    TestCase {
        name: "FrontDesk"
        when: windowShown

        property var current: null

        function init() {
            Clock.setNow(0)
            ReduceMotion.on = false
            Trace.isOn = false
        }
        // The view goes before the fakes it reads.
        function cleanup() {
            if (current) {
                current.destroy()
                current = null
                wait(0)
            }
        }
        function makeDesk(fields) {
            const desk = createTemporaryObject(deskComponent, root, {})
            for (const key in (fields || {}))
                desk[key] = key === "guests" ? DeskScreenRules.orderedGuests(fields[key])
                                             : fields[key]
            return desk
        }
        function show(deskFields, more, component) {
            const tools = createTemporaryObject(toolComponent, root, {})
            const properties = { desk: makeDesk(deskFields),
                                 run: createTemporaryObject(runComponent, root, {}),
                                 screen: createTemporaryObject(screenComponent, root, {}),
                                 sorter: tools, tidier: tools }
            for (const key in (more || {}))
                properties[key] = more[key]
            const view = (component || viewComponent).createObject(root, properties)
            cleanup()
            current = view
            waitForRendering(view, eventWaitMs)
            return view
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
        function all(item, name, list) {
            list = list || []
            if (item.objectName === name && item.visible)
                list.push(item)
            for (let i = 0; i < item.children.length; ++i)
                all(item.children[i], name, list)
            return list
        }
        function shown(item, name) {
            const found = named(item, name)
            return found !== null && found.visible
        }

        function test_showingTheScreenAppearsOnce() {
            const view = show({})
            compare(view.screen.calls, ["call: appear()"])
        }

        function test_theLobby_data() {
            return [
                { tag: "empty", guests: [], phone: undefined, lobby: true, dividers: 0 },
                { tag: "a phone alone", guests: [], phone: { name: "Ana", needsTrust: false },
                  lobby: false, dividers: 0 },
                { tag: "a phone and two cards", guests: [card("A"), card("B")],
                  phone: { name: "Ana", needsTrust: false }, lobby: false, dividers: 2 },
                { tag: "two cards", guests: [card("A"), card("B")], phone: undefined,
                  lobby: false, dividers: 1 },
            ]
        }
        function test_theLobby(data) {
            const view = show({ guests: data.guests, phone: data.phone })
            compare(shown(view, "lobby"), data.lobby)
            compare(shown(view, "phoneTile"), data.phone !== undefined)
            compare(all(view, "divider").length, data.dividers)
            if (data.phone !== undefined) {
                // The phone is primary only while no card is.
                const button = named(view, "backUpPhone")
                compare(button.buttonStyle, data.guests.length === 0 ? "primary" : "ghost")
            }
        }

        function test_aCardTile_data() {
            return [
                { tag: "maybe-name", guest: card("A", { maybeName: "Blue cam", isNew: true }),
                  badge: "IS THIS BLUE CAM?", status: "guestCount", text: "3 new clips",
                  action: "backUpCard" },
                { tag: "new camera", guest: card("A", { isNew: true }), badge: "NEW CAMERA",
                  status: "guestCount", text: "3 new clips", action: "backUpCard" },
                { tag: "counting", guest: card("A", { counting: true }), badge: "",
                  status: "guestCounting", text: "Counting.", action: "backUpCard" },
                { tag: "nothing new", guest: card("A", { newCount: 0, alreadySafe: 40 }),
                  badge: "", status: "guestCount", text: "Nothing new · 40 already safe",
                  action: "backUpCard" },
                { tag: "not counted", guest: card("A", { alreadySafe: undefined }), badge: "",
                  status: "guestCount", text: "Sony", action: "backUpCard" },
                { tag: "autopilot", guest: card("A", { autopilot: true }), badge: "",
                  status: "guestCount", text: "3 new clips", action: "autopilotStarting" },
                { tag: "done", guest: card("A", { done: root.cardDone, isNew: true,
                                                  autopilot: true, counting: true }),
                  badge: "", status: "guestDone", text: "", action: "ejectCard" },
            ]
        }
        function test_aCardTile(data) {
            const view = show({ guests: [data.guest] })
            const badge = named(view, "guestBadge")
            compare(badge.visible ? badge.text : "", data.badge)
            verify(shown(view, data.status), data.status)
            if (data.text !== "")
                compare(named(view, data.status).text, data.text)
            for (const action of ["backUpCard", "autopilotStarting", "ejectCard"])
                compare(shown(view, action), action === data.action, action)
            compare(shown(view, "guestStamp"), data.guest.done !== undefined)
            if (data.action === "backUpCard")
                compare(named(view, "backUpCard").enabled, !data.guest.counting)
        }

        // A long name and a long guessed name share the title row, each shortened at its end,
        // and the badge stays on the tile; short ones stand whole.
        function test_theTitleAndBadgeShareTheRow_data() {
            const longName = "Blue cam with the wide lens kit and the spare battery grip AB"
            return [
                { tag: "both long", title: longName, maybe: longName, cut: true },
                { tag: "long title", title: longName, maybe: "Red", cut: false },
                { tag: "long badge", title: "A", maybe: longName, cut: false },
                { tag: "short", title: "A", maybe: "Red", cut: false },
            ]
        }
        function test_theTitleAndBadgeShareTheRow(data) {
            const view = show({ guests: [card("A", { title: data.title, maybeName: data.maybe })] },
                              {}, smallViewComponent)
            const tile = named(view, "guestRow:/media/me/A")
            const title = named(tile, "guestTitle")
            const badge = named(tile, "guestBadge")
            verify(box(view, badge).right <= box(view, tile).right + 0.5,
                   box(view, badge).right + " past " + box(view, tile).right)
            verify(box(view, title).right + 8 <= box(view, badge).x + 0.5)
            verify(badge.text.startsWith("IS THIS "))
            compare(title.truncated, data.title.length > 20)
            compare(badge.truncated, data.maybe.length > 20)
            if (data.cut)
                verify(Math.abs(title.width - badge.width) <= 1)
        }

        function test_aPhoneTile_data() {
            return [
                { tag: "needs trust", phone: { name: "Ana", needsTrust: true, done: null },
                  status: "iPhone · unlock it and tap Trust", button: "" },
                { tag: "to back up", phone: { name: "Ana", needsTrust: false, done: null },
                  status: "iPhone · read-only", button: "Back up iPhone…", style: "primary" },
                { tag: "backed up", phone: { name: "Ana", needsTrust: false, done: root.cardDone },
                  button: "Back up again…", style: "ghost" },
            ]
        }
        function test_aPhoneTile(data) {
            const view = show({ phone: data.phone })
            const status = named(view, "phoneStatus")
            if (data.status)
                compare(status.text, data.status)
            verify(Qt.colorEqual(status.color, data.phone.needsTrust ? Colors.warnAmber
                                                                     : Colors.inkDim))
            const button = named(view, "backUpPhone")
            compare(button.visible, data.button !== "")
            if (data.button !== "") {
                compare(button.text, data.button)
                compare(button.buttonStyle, data.style)
                mouseClick(button)
                compare(view.screen.calls[1], "call: checkInPhone(\"Ana\")")
            }
        }

        function test_aTilesButtonsCallTheDesk() {
            const view = show({ guests: [card("A"), card("B", { done: root.cardDone })] })
            mouseClick(all(view, "backUpCard")[0])
            mouseClick(all(view, "ejectCard")[0])
            compare(view.desk.calls, ["call: handOff(\"/media/me/A\")",
                                      "call: eject(\"/media/me/B\")"])
        }

        function test_thePanelThatIsHighlighted_data() {
            return [
                { tag: "a card waits", guests: [card("A")], sorter: "idle", highlighted: "guest" },
                { tag: "its backup is done", guests: [card("A", { done: root.cardDone })],
                  sorter: "idle", highlighted: "folder" },
                { tag: "a sort is looking", guests: [], sorter: "looking", highlighted: "" },
                { tag: "a sort is planning", guests: [], sorter: "planning",
                  highlighted: "folder" },
                { tag: "a phone needs trust", guests: [], sorter: "idle",
                  phone: { name: "Ana", needsTrust: true }, highlighted: "folder" },
                { tag: "a trusted phone", guests: [], sorter: "idle",
                  phone: { name: "Ana", needsTrust: false }, highlighted: "guest" },
            ]
        }
        function test_thePanelThatIsHighlighted(data) {
            const view = show({ guests: data.guests, phone: data.phone })
            view.sorter.stateName = data.sorter
            compare(named(view, "guestPanel").highlighted, data.highlighted === "guest")
            compare(named(view, "folderPanel").highlighted, data.highlighted === "folder")
        }

        function test_theCopies_data() {
            const saved = [{ id: "1", label: "Copy 1", name: "Travel", free: "812 GB",
                             pluggedIn: true }]
            const spare = [{ path: "/m/S", name: "S", free: null, canAdd: true, replaces: [] }]
            return [
                { tag: "no copy, no drive", drivesSentence:
                      "No drives plugged in. You'll pick a copy on your first backup.",
                  copyRows: [], spareDrives: [], candidates: 0,
                  note: "No drives plugged in. You'll pick a copy on your first backup.",
                  mirror: false },
                { tag: "a copy and a spare", copyRows: saved, spareDrives: spare, candidates: 2,
                  note: "Pick a drive to hold your copies.", mirror: true },
                { tag: "a copy alone", copyRows: saved, spareDrives: [], candidates: 1,
                  note: "", mirror: false },
            ]
        }
        function test_theCopies(data) {
            const view = show({ copyRows: data.copyRows, spareDrives: data.spareDrives,
                                drivesSentence: data.drivesSentence,
                                mirrorCandidates: data.candidates })
            const note = named(view, "drivesNote")
            compare(note.visible ? note.text : "", data.note)
            compare(shown(view, "mirrorTwoDrives"), data.mirror)
            compare(all(view, "copyName").length, data.copyRows.length)
            compare(shown(view, "addAsCopy"), data.spareDrives.length > 0)
        }

        function test_theMirrorEntryFollowsTheMirrorsStage() {
            const mirror = createTemporaryObject(mirrorComponent, root,
                                                 { fixture: { stage: "pick" } })
            const view = show({ mirrorCandidates: 2, mirror: mirror })
            verify(shown(view, "mirrorTwoDrives"))
            verify(!shown(view, "mirrorStatus"))
            mirror.fixture = { stage: "comparing" }
            verify(!shown(view, "mirrorTwoDrives"))
            verify(shown(view, "mirrorStatus"))
            // Long drive names wrap within the desk's column.
            mirror.fixture = { stage: "comparing",
                               first: { label: "Travel drive with a rather long name",
                                        url: "/media/me/A" },
                               second: { label: "The other travel drive, long named too",
                                         url: "/media/me/B" } }
            const line = named(view, "mirrorLine")
            const status = box(view, named(view, "mirrorStatus"))
            verify(line.lineCount > 1)
            verify(box(view, line).x + line.contentWidth <= status.right + 0.5)
            mouseClick(named(view, "mirrorStatus"))
            verify(view.showMirror)
            verify(mirror.shown)  // the mirror knows the user looks at it
            view.showMirror = false
            verify(!mirror.shown)
            compare(view.desk.calls, ["call: mirrorClosed()"])
        }

        function test_aFillAndItsResult() {
            const view = show({ outOfStepTitle: "Copy 3 files to Travel",
                                outOfStepSentence: "Travel lacks 3 files.",
                                fillTarget: "Travel", fillResult: "Travel is caught up." })
            verify(shown(view, "fillButton"))
            verify(shown(view, "outOfStep"))
            verify(shown(view, "fillResult"))
            mouseClick(named(view, "fillButton"))
            compare(view.desk.calls, ["call: fillMissing()"])
            view.desk.filling = [0, 0]
            verify(!shown(view, "fillButton"))
            verify(!shown(view, "fillResult"))  // never while a fill runs
            compare(named(view, "fillProgressText").text, "Copying to Travel: 0 of 0 checked")
        }

        function test_aSpareDrivesButtonsInOrder() {
            const drive = { path: "/m/S", name: "S", free: "1.9 TB", canAdd: true,
                            replaces: [{ index: 0, name: "Travel" }, { index: 1, name: "Home" }] }
            const view = show({ spareDrives: [drive] })
            const buttons = all(view, "useInstead")
            compare(buttons.map(b => b.text), ["Use instead of Travel", "Use instead of Home"])
            compare(named(view, "driveDetail").text, "1.9 TB free · not a copy yet")
            mouseClick(buttons[1])
            mouseClick(named(view, "addAsCopy"))
            compare(view.desk.calls, ["call: replaceCopy(1, \"/m/S\")", "call: addCopy(\"/m/S\")"])
        }

        function test_theLookCardsRecommendation_data() {
            return [
                { tag: "20 of 200 loose", files: 200, loose: 20, overlapping: 0, tidy: true },
                { tag: "19 loose", files: 200, loose: 19, overlapping: 0, tidy: false },
                { tag: "25 of 300 loose", files: 300, loose: 25, overlapping: 0, tidy: false },
                { tag: "one overlap", files: 300, loose: 0, overlapping: 1, tidy: true },
                { tag: "a card waits", files: 200, loose: 20, overlapping: 0, tidy: true,
                  waiting: true },
            ]
        }
        function test_theLookCardsRecommendation(data) {
            const look = DeskScreenRules.lookValue({ url: "/home/me/Desktop", files: data.files,
                                                     folders: 2, loose: data.loose,
                                                     overlapping: data.overlapping })
            const view = show({ guests: data.waiting ? [card("A")] : [] }, { looked: look })
            verify(shown(view, "lookCard"))
            verify(!shown(view, "dropZone"))
            const tidy = named(view, "tidyChoice"), sort = named(view, "sortChoice")
            compare(tidy.highlighted, !data.waiting && data.tidy)
            compare(sort.highlighted, !data.waiting && !data.tidy)
            // The hint shows whenever tidying is what the folder's content calls for.
            compare(named(tidy, "choiceHint").visible, data.tidy)
            compare(named(sort, "choiceButton").text, "Sort Desktop…")
            mouseClick(named(sort, "choiceButton"))
            compare(view.screen.calls[1], "call: sortLooked(\"/home/me/Desktop\")")
            compare(view.looked, null)
            verify(shown(view, "dropZone"))
            compare(named(view, "chooseFolder").buttonStyle, data.waiting ? "ghost" : "primary")
        }

        function test_lookingShowsTheSpinnerAndTheLookArrives() {
            const view = show({})
            view.looking = true
            verify(shown(view, "lookingSpinner"))
            verify(!shown(view, "chooseFolder"))
            view.screen.lookReady({ url: "/x/Y", name: "Y", files: 1, folders: 0, loose: 1,
                                    overlapping: 0, summary: null })
            compare(view.looking, false)
            verify(shown(view, "lookCard"))
            compare(named(view, "lookName").text, "Y")
        }

        function test_dropsAreRefusedWhenTheScrollContentIsDrawnElsewhere() {
            for (const draws of [false, true]) {
                const view = show({}, { drawsScrollContent: draws })
                compare(named(view, "dropArea").enabled, !draws)
                verify(shown(view, "chooseFolder"))
                compare(named(view, draws ? "deskColumn" : "deskScroll").Accessible.name,
                        draws ? "" : "Front desk")
            }
        }

        function test_theRecentList_data() {
            const sort = (i) => ({ ref: { roots: ["/nowhere/s" + i], labels: [], folder: "" },
                                   items: 10, collections: 1,
                                   date: "2026-03-0" + i + "T10:00:00Z" })
            const tidy = (i, undone) => ({ source: "D", target: "/nowhere/t" + i, inPlace: false,
                                           files: 3, folders: 1, undone: undone,
                                           date: "2026-03-0" + i + "T11:00:00Z" })
            return [
                { tag: "four sorts and two tidies", sorts: [sort(1), sort(2), sort(3), sort(4)],
                  tidies: [tidy(5, false), tidy(6, false)], button: "See all 4 sorted",
                  rows: ["recent:t/nowhere/t6", "recent:t/nowhere/t5", "recent:s/nowhere/s4"] },
                { tag: "three sorts", sorts: [sort(1), sort(2), sort(3)], tidies: [],
                  button: "See all sorted",
                  rows: ["recent:s/nowhere/s3", "recent:s/nowhere/s2", "recent:s/nowhere/s1"] },
                { tag: "only tidies, one undone", sorts: [], tidies: [tidy(1, false), tidy(2, true)],
                  button: "", rows: ["recent:t/nowhere/t1"] },
            ]
        }
        function test_theRecentList(data) {
            const view = show({})
            view.sorter.sorts = data.sorts
            view.tidier.recents = data.tidies
            const button = named(view, "seeAllSorted")
            compare(button.visible ? button.text : "", data.button)
            const rows = named(view, "recentList").children[2]
            const ids = []
            for (let i = 0; i < rows.parent.children.length; ++i) {
                const child = rows.parent.children[i]
                if (child.objectName.startsWith("recent:"))
                    ids.push(child.objectName)
            }
            compare(ids, data.rows)
            // None of these folders is here.
            compare(all(view, "recentGone").length, data.rows.length)
        }

        function test_theHistory() {
            const list = createTemporaryObject(historyComponent, root, { runs: [] })
            verify(shown(list, "noRuns"))
            const runs = []
            for (let i = 1; i <= 15; ++i)
                runs.push(run("j" + i, { media: i }))
            list.runs = runs
            verify(!shown(list, "noRuns"))
            const strips = all(list, "stripDetail")
            compare(strips.length, 12)
            compare(strips[0].text, "Mar 4, 2026 · Blue cam · 15 clips · 2 copies")
            compare(strips[11].text, "Mar 4, 2026 · Blue cam · 4 clips · 2 copies")
        }

        function test_theHistoryPopoverClosesOnEscapeItsButtonAndAClickOutside_data() {
            return [
                { tag: "Escape", close: view => keyClick(Qt.Key_Escape) },
                { tag: "the button", close: view => mouseClick(named(view, "historyButton")) },
                { tag: "outside", close: view => mouseClick(view, 20, 700) },
            ]
        }
        function test_theHistoryPopoverClosesOnEscapeItsButtonAndAClickOutside(data) {
            const view = show({ runs: [run("j1")] })
            const popup = findChild(view, "historyPopup")
            for (let round = 0; round < 2; ++round) {
                mouseClick(named(view, "historyButton"))
                verify(view.showHistory)
                verify(popup.visible)
                data.close(view)
                verify(!view.showHistory)
                verify(!popup.visible)
            }
        }

        // Where a scene lies in the view: its rectangle in the view's coordinates.
        function box(view, item) {
            const p = item.mapToItem(view, 0, 0)
            return { x: p.x, y: p.y, right: p.x + item.width, bottom: p.y + item.height }
        }

        function test_theHistoryStaysInsideTheWindow() {
            const runs = []
            for (let i = 1; i <= 12; ++i)
                runs.push(run("j" + i, { media: i }))
            const view = show({ runs: runs }, {}, smallViewComponent)
            // The window at the main window's minimum size.
            const window = view.Window.window
            const height = window.height
            window.height = 760
            view.showHistory = true
            tryVerify(() => named(view.Window.contentItem, "historyScroll") !== null, eventWaitMs)
            const list = named(view.Window.contentItem, "historyScroll")
            tryVerify(() => list.height > 0, eventWaitMs)
            const bottom = list.mapToItem(null, 0, list.height).y
            verify(bottom <= 760 - 12, "the popover ends at " + bottom)
            // More strips than room: the list scrolls, and its bar shows it.
            verify(list.contentHeight > list.height, list.contentHeight + " in " + list.height + " bottom " + bottom)
            const bar = named(view.Window.contentItem, "historyScrollBar")
            verify(bar.visible)
            view.showHistory = false
            window.height = height
        }

        function test_recentRowsAreAtLeast36High() {
            const view = show({})
            view.tidier.recents = [{ source: "D", target: "/nowhere/t1", inPlace: false,
                                     files: 3, folders: 1, undone: false,
                                     date: "2026-03-01T11:00:00Z" }]
            view.sorter.sorts = [{ ref: { roots: ["/nowhere/s1"], labels: [], folder: "" },
                                   items: 10, collections: 1, date: "2026-03-02T10:00:00Z" }]
            const list = named(view, "recentList")
            let rows = 0
            const visit = item => {
                if (item.objectName.startsWith("recent:") && item.visible) {
                    rows += 1
                    verify(item.height >= 36, item.objectName + " is " + item.height + " high")
                }
                for (let i = 0; i < item.children.length; ++i)
                    visit(item.children[i])
            }
            visit(list)
            compare(rows, 2)
        }

        function test_aSpareDriveForTwoCopiesStaysInsideItsPanel_data() {
            return [
                { tag: "short name", name: "Spare" },
                { tag: "long name", name: "Extremely Long Drive Label For Testing The Desk Layout X" },
            ]
        }
        function test_aSpareDriveForTwoCopiesStaysInsideItsPanel(data) {
            const drive = { path: "/m/S", name: data.name, free: "1.9 TB", canAdd: true,
                            replaces: [{ index: 0, name: "Travel SSD" },
                                       { index: 1, name: "Home RAID" }] }
            const view = show({ spareDrives: [drive] }, {}, smallViewComponent)
            const panel = named(view, "guestPanel")
            const edge = box(view, panel).right
            const buttons = all(view, "useInstead").concat(all(view, "addAsCopy"))
            compare(buttons.length, 3)
            for (const b of buttons)
                verify(box(view, b).right <= edge, b.text + " runs past the panel")
            // The name and its line keep room to be read, whole.
            const name = named(view, "driveName")
            verify(name.width >= 150)
            verify(!name.truncated, "the name is cut")
            for (const b of buttons)
                verify(box(view, b).y >= box(view, name).bottom
                       || box(view, b).x >= box(view, name).right, b.text + " covers the name")
            const detail = named(view, "driveDetail")
            verify(!detail.truncated, "the detail is cut: " + detail.width)
        }

        function test_theLookCardKeepsItsButtonWithALongName() {
            const longName = "Holiday Pictures From The Summer Of Twenty Twenty Five Folder"
            const look = DeskScreenRules.lookValue({ url: "/home/me/" + longName, files: 1234,
                                                     folders: 56, loose: 0, overlapping: 0 })
            const view = show({}, { looked: look }, smallViewComponent)
            const button = named(view, "chooseAnother")
            fuzzyCompare(button.width, button.implicitWidth, 1)
            verify(box(view, button).right <= box(view, named(view, "lookCard")).right)
            verify(named(view, "lookName").truncated)
            verify(!named(view, "lookCounts").truncated)
        }

        function test_theTidyStatusLineStaysOnThePanel() {
            const longName = "Holiday Pictures From The Summer Of Twenty Twenty Five Folder"
            const view = show({}, {}, smallViewComponent)
            view.tidier.stage = "carrying"
            view.tidier.isBusy = true
            view.tidier.sourceName = longName
            view.tidier.carrying = { done: 10, total: 100 }
            const line = named(view, "tidyStatusText")
            verify(line.visible)
            verify(box(view, line).right <= box(view, named(view, "folderPanel")).right)
        }

        function test_theSymbolsOfTheEmptyBoxAndTheSortLine() {
            const view = show({})
            compare(named(view, "emptySymbol").name, "sdcard")
            view.sorter.statusLine = "Sorting Desktop · 3 of 10"
            compare(named(view, "sortSymbol").name, "square.grid.3x2")
        }

        function test_theDeskLineAndArrivalsEaseIn() {
            const view = show({ line: "Nothing yet." })
            const line = named(view, "deskLine")
            compare(line.opacity, 1)
            view.desk.line = "A card."
            verify(line.opacity < 0.1)
            Clock.advance(0.1)
            verify(line.opacity > 0 && line.opacity < 1)
            Clock.advance(0.2)
            tryCompare(line, "opacity", 1, eventWaitMs)
            // A card arriving fades in with the settle ease; the tiles already there stand.
            view.desk.guests = DeskScreenRules.orderedGuests([card("A")])
            const row = named(view, "guestRow:/media/me/A")
            verify(row.opacity < 0.1)
            Clock.advance(1)
            tryCompare(row, "opacity", 1, eventWaitMs)
        }

        // A card that leaves fades and folds its height away with the settle ease, so the
        // tiles below settle into its place; it takes no press meanwhile. With reduce motion
        // it goes at once.
        function test_aCardLeavingFadesAndFoldsAway_data() {
            return [{ tag: "motion", reduce: false }, { tag: "reduce motion", reduce: true }]
        }
        function test_aCardLeavingFadesAndFoldsAway(data) {
            ReduceMotion.on = data.reduce
            const view = show({ guests: [card("A"), card("B"), card("C")] })
            const a = named(view, "guestRow:/media/me/A")
            const b = named(view, "guestRow:/media/me/B")
            const c = named(view, "guestRow:/media/me/C")
            const full = b.height
            const cY = c.y
            view.desk.guests = DeskScreenRules.orderedGuests([card("A"), card("C")])
            if (data.reduce) {
                tryVerify(() => all(view, "guestRow:/media/me/B").length === 0, eventWaitMs)
                // The column places its rows when it is next polished, a frame later.
                tryCompare(c, "y", cY - full, eventWaitMs)
                return
            }
            compare(named(view, "guestRow:/media/me/B"), b)
            compare(b.opacity, 1)
            verify(!named(b, "backUpCard").enabled)
            Clock.advance(0.15)
            waitForRendering(view, eventWaitMs)
            verify(b.opacity > 0 && b.opacity < 1, b.opacity)
            verify(b.height > 0 && b.height < full, b.height)
            verify(c.y > cY - full && c.y < cY, c.y)
            Clock.advance(0.35)
            tryVerify(() => all(view, "guestRow:/media/me/B").length === 0, eventWaitMs)
            // The others kept their tiles and stand in their new places.
            compare(named(view, "guestRow:/media/me/A"), a)
            compare(named(view, "guestRow:/media/me/C"), c)
            tryCompare(c, "y", cY - full, eventWaitMs)
            compare(a.opacity, 1)
            compare(c.opacity, 1)
        }

        // A card changing place slides from where it showed into its new place.
        function test_aCardChangingPlaceSlides() {
            const view = show({ guests: [card("A"), card("B")] })
            const a = named(view, "guestRow:/media/me/A")
            const b = named(view, "guestRow:/media/me/B")
            const aAt = a.mapToItem(view, 0, 0).y
            const bAt = b.mapToItem(view, 0, 0).y
            view.desk.guests = [card("B"), card("A")]
            compare(named(view, "guestRow:/media/me/A"), a)
            verify(a.y > b.y)
            // At first each shows where it stood, then they pass each other.
            compare(a.mapToItem(view, 0, 0).y, aAt)
            compare(b.mapToItem(view, 0, 0).y, bAt)
            Clock.advance(0.1)
            verify(a.mapToItem(view, 0, 0).y > aAt && b.mapToItem(view, 0, 0).y < bAt)
            Clock.advance(1)
            tryCompare(a, "shift", 0, eventWaitMs)
            tryCompare(b, "shift", 0, eventWaitMs)
        }

        // The first card leaving takes the divider of the card under it along; the last one
        // leaving brings the lobby back once it has gone.
        function test_theListAfterCardsLeave() {
            const view = show({ guests: [card("A"), card("B")] })
            compare(all(view, "divider").length, 1)
            view.desk.guests = DeskScreenRules.orderedGuests([card("B")])
            Clock.advance(1)
            tryVerify(() => all(view, "divider").length === 0, eventWaitMs)
            tryVerify(() => all(view, "guestRow:/media/me/A").length === 0, eventWaitMs)
            view.desk.guests = []
            verify(!shown(view, "lobby"))
            Clock.advance(1)
            tryVerify(() => shown(view, "lobby"), eventWaitMs)
            // A card that comes back while leaving stays, in its tile.
            view.desk.guests = DeskScreenRules.orderedGuests([card("D")])
            const d = named(view, "guestRow:/media/me/D")
            Clock.advance(1)
            view.desk.guests = []
            Clock.advance(0.1)
            view.desk.guests = DeskScreenRules.orderedGuests([card("D")])
            Clock.advance(1)
            tryVerify(() => named(view, "guestRow:/media/me/D") === d, eventWaitMs)
            tryCompare(d, "opacity", 1, eventWaitMs)
            verify(named(d, "backUpCard").enabled)
        }

        function test_theDeskShowsThatItScrolls() {
            const guests = []
            for (const name of ["A", "B", "C", "D"])
                guests.push(card(name))
            const view = show({ guests: guests, copiesVisible: true }, {}, smallViewComponent)
            const scroll = named(view, "deskScroll")
            verify(scroll.contentHeight > scroll.height)
            const bar = named(view, "deskScrollBar")
            verify(bar.visible)
            // Beside the column, not over its panels, yet within the scroll area's own box, so
            // it reads (and the layout check reads it) as that area's bar.
            verify(box(view, bar).x >= box(view, named(view, "guestPanel")).right)
            verify(box(view, bar).right <= box(view, scroll).right + 0.5)
        }

        function test_theColumnStartsAtTheTopAsGuestsArrive() {
            const view = show({ guests: [] })
            const scroll = named(view, "deskScroll")
            // The content's own top, whatever the scroll area's margin above it.
            const top = box(view, scroll).y - scroll.contentY
            verify(top - box(view, scroll).y <= scroll.topMargin + 0.5)
            fuzzyCompare(box(view, named(view, "deskLine")).y, top, 0.5)
            view.desk.guests = DeskScreenRules.orderedGuests([card("A"), card("B")])
            Clock.advance(1)
            waitForRendering(view, eventWaitMs)
            fuzzyCompare(box(view, named(view, "deskLine")).y, top, 0.5)
        }

        function test_theLastRunStripsStamp_data() {
            return [
                { tag: "card, partial", record: run("j", { verdict: { partial: { verified: 1, required: 2 } },
                                                           verifiedCopies: 1 }),
                  detail: "Mar 4, 2026 · Blue cam · 212 clips · 1 of 2 copies", stamp: "partial" },
                { tag: "iPhone, partial", record: run("j", { verdict: { partial: { verified: 1, required: 2 } },
                                                             cameraID: "iphone:ab" }),
                  stamp: "partialPhone" },
                { tag: "no colon", record: run("j", { cameraID: "iphone" }), stamp: "clearCard" },
            ]
        }
        function test_theLastRunStripsStamp(data) {
            const view = show({ runs: [data.record] })
            const stamp = named(view, "stripStamp")
            compare(stamp.verdict, data.stamp)
            if (data.detail)
                compare(named(view, "stripDetail").text, data.detail)
        }

        function test_closingTheSortSheetTellsTheScreen() {
            const view = show({})
            view.screen.folderSortShown(true)
            verify(view.showFolderSort)
            view.closeFolderSort()
            verify(!view.showFolderSort)
            compare(view.screen.calls[1], "call: closeFolderSort()")
        }
    }
}
