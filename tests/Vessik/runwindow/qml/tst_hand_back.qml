import QtQuick
import QtTest
import Vessik.Look
import Vessik.RunWindow
import Vessik.RunFake

// The Hand back column over the fake run: its content by stage, the footer's buttons and keys,
// the landed folders, the worth-a-look list and the library-notes panel.
Item {
    id: root
    width: 1000
    height: 900

    Component { id: runComponent; FakeRunModel {} }
    Component {
        id: columnComponent
        Column {
            property alias run: state.run
            property alias desk: state
            property real innerWidth: 428
            spacing: 12
            DeskState { id: state }
            HandBackContent { width: parent.innerWidth; desk: state }
            HandBackFooter {
                visible: state.runStage === 5 && !!state.run.summary
                width: parent.innerWidth
                desk: state
            }
        }
    }

    TestCase {
        name: "HandBack"
        when: windowShown

        readonly property var clear: ({ "jobId": "a", "media": 12, "verifiedCopies": [1],
                                        "verdict": { "clearCard": { "copies": 1 } } })
        readonly property var partial: ({ "jobId": "a", "media": 12, "verifiedCopies": [1],
                                          "verdict": { "partial": { "verified": 1,
                                                                    "required": 2 } } })

        function init() {
            Clock.setNow(0)
            Trace.isOn = false
        }
        function column(fields, innerWidth) {
            const run = createTemporaryObject(runComponent, root, {})
            const base = { stage: 5, card: { url: "/media/me/CARD", name: "CARD" },
                           destinations: [{ copy: 1, label: "Blue", url: "/media/me/Blue" }] }
            for (const key in base)
                run[key] = base[key]
            for (const key in (fields || {}))
                run[key] = fields[key]
            run.calls = []
            const made = createTemporaryObject(columnComponent, root,
                                               { run: run, innerWidth: innerWidth || 428 })
            Clock.advance(2)
            wait(0)
            return made
        }
        function nameOf(item) {
            if (item.Accessible && item.Accessible.name)
                return item.Accessible.name
            return item.text !== undefined ? String(item.text) : ""
        }
        function shown(item) {
            for (let i = item; i; i = i.parent)
                if (!i.visible)
                    return false
            return true
        }
        // The first shown item read by this name.
        function find(item, name) {
            if (!item.visible)
                return null
            if (nameOf(item) === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = find(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }
        function press(made, name) {
            const item = find(made, name)
            verify(item !== null, "no " + name)
            mouseClick(item)
            wait(0)
        }

        function test_primaryActionsAndReturn_data() {
            return [
                { tag: "clear", fields: { summary: clear }, button: "Eject card",
                  returnCalls: ["call: eject()"] },
                { tag: "partial", fields: { summary: partial }, button: "Eject card",
                  returnCalls: [] },
                { tag: "clear, ejected", fields: { summary: clear, ejected: true },
                  button: "Back to the Front Desk", returnCalls: ["call: leaveRun()"] },
                { tag: "next card waits", fields: { summary: clear, ejected: true,
                                                    nextCard: { title: "Sony card" } },
                  button: "Back up Sony card\u2026", returnCalls: ["call: checkInNextCard()"] },
            ]
        }
        function test_primaryActionsAndReturn(data) {
            const made = column(data.fields)
            verify(find(made, data.button) !== null, data.button)
            keyClick(Qt.Key_Return)
            compare(made.run.calls, data.returnCalls)
            made.run.calls = []
            press(made, data.button)
            compare(made.run.calls.length, 1)
        }

        function test_blockedOffersBackToPlanUnlessTheCardWasPulled() {
            const made = column({ stage: 6, blockedError: { code: "notEnoughSpace",
                                                            message: "No room." } })
            verify(find(made, "Back to plan") !== null)
            keyClick(Qt.Key_Return)
            compare(made.run.calls, ["call: tryAgain()"])
            const pulled = column({ stage: 6, blockedError: { code: "cardRemoved",
                                                              message: "Gone." } })
            verify(find(pulled, "Back to plan") === null)
            verify(find(pulled, "The stamp says whether the card is safe to format in the "
                                + "camera. One verified copy is enough.") !== null)
        }

        function test_menusActAfterClosing() {
            const made = column({ summary: clear })
            press(made, "More")
            // The menu opens in the window's overlay.
            press(made.Window.window.contentItem, "Run again with another plan")
            compare(made.run.calls, ["call: planAgain()"])
            verify(find(made, "More").open === false)
            // Without anything to share there is no Share menu.
            verify(find(made, "Share") === null)
        }

        function test_worthALookListsThreeThenAll() {
            const flag = n => ({ path: "/media/me/Blue/C000" + n + ".MP4", reason: "blurry",
                                 detail: "sharpness 9" })
            const checking = column({ summary: clear, reviewing: true })
            verify(find(checking, "WORTH A LOOK \u00B7 CHECKING") !== null)
            verify(find(checking, "Save list\u2026") === null)

            const three = column({ summary: clear, reviewFlags: [flag(1), flag(2), flag(3)] })
            verify(find(three, "Show C0003.MP4 in the file manager") !== null)
            verify(find(three, "Show all 3") === null)

            const four = column({ summary: clear,
                                  reviewFlags: [flag(1), flag(2), flag(3), flag(4)] })
            verify(find(four, "WORTH A LOOK \u00B7 4") !== null)
            verify(find(four, "Show C0004.MP4 in the file manager") === null)
            press(four, "Show all 4")
            verify(find(four, "Show C0004.MP4 in the file manager") !== null)
            verify(find(four, "Show fewer") !== null)
            press(four, "Save list\u2026")
            press(four, "Show C0004.MP4 in the file manager")
            compare(four.run.calls, ["call: exportReviewList()",
                                     "call: revealFile(\"/media/me/Blue/C0004.MP4\")"])
        }

        function test_aNewFlagFadesIn() {
            const flag = n => ({ path: "/media/me/Blue/C000" + n + ".MP4", reason: "blurry",
                                 detail: "sharpness 9" })
            const made = column({ summary: clear, reviewing: true, reviewFlags: [flag(1)] })
            const rowOf = n => {
                for (let i = find(made, "Show C000" + n + ".MP4 in the file manager"); i;
                     i = i.parent)
                    if (i.objectName === "flagRow")
                        return i
                return null
            }
            compare(rowOf(1).opacity, 1)
            made.run.reviewFlags = [flag(1), flag(2)]
            tryVerify(() => rowOf(2) !== null, eventWaitMs)
            compare(rowOf(1).opacity, 1)
            compare(rowOf(2).opacity, 0)
            Clock.advance(0.1)
            verify(rowOf(2).opacity > 0 && rowOf(2).opacity < 1)
            Clock.advance(0.2)
            compare(rowOf(2).opacity, 1)
        }

        function test_landedFoldersShowFiveThenAll() {
            const folders = []
            for (let i = 1; i <= 6; ++i)
                folders.push({ folder: "2024/0" + i, files: 3, newCount: 1 })
            const made = column({ summary: clear, filedFolders: folders })
            verify(find(made, "ON BLUE \u00B7 6 FOLDERS") !== null)
            verify(find(made, "Open 2024/06 in the file manager") === null)
            press(made, "Show all 6 folders")
            verify(find(made, "Open 2024/06 in the file manager") !== null)
            // A single click on a row does nothing; a double click opens it.
            const row = find(made, "2024/01, 1 new \u00B7 2 safe")
            mouseClick(row, 10, row.height / 2)
            compare(made.run.calls, [])
            mouseDoubleClickSequence(row, 10, row.height / 2)
            compare(made.run.calls, ["call: revealFolder(\"2024/01\")"])
            // Another job's summary starts the list short again.
            made.run.summary = Object.assign({}, clear, { jobId: "b" })
            tryVerify(() => find(made, "Open 2024/06 in the file manager") === null, eventWaitMs)
        }

        function test_aLandedFolderRowsPartsNeverOverlap_data() {
            return [{ tag: "one line", innerWidth: 428 }, { tag: "narrow", innerWidth: 160 }]
        }

        function test_aLandedFolderRowsPartsNeverOverlap(data) {
            const folders = [{ folder: "2026/2026-12-December", files: 9005, newCount: 5933 }]
            const made = column({ summary: clear, filedFolders: folders }, data.innerWidth)
            const row = find(made, "2026/2026-12-December, 5933 new \u00B7 3072 safe")
            verify(row !== null)
            const part = name => {
                for (let i = 0; i < row.children.length; ++i) {
                    if (row.children[i].objectName === name)
                        return row.children[i]
                }
                return null
            }
            const path = part("landedFolderPath")
            const count = part("landedFolderCount")
            const open = find(row, "Open 2026/2026-12-December in the file manager")
            verify(path !== null && count !== null && open !== null)
            // Each text draws within its own box, and the boxes lie apart inside the row.
            for (const text of [path, count])
                verify(text.paintedWidth <= text.width + 0.5,
                       text.objectName + " draws " + text.paintedWidth + " in " + text.width)
            const box = item => {
                const at = item.mapToItem(row, 0, 0)
                return { left: at.x, top: at.y, right: at.x + item.width,
                         bottom: at.y + item.height }
            }
            const parts = [["path", box(path)], ["count", box(count)], ["Open", box(open)]]
            for (const [name, b] of parts)
                verify(b.left >= 0 && b.right <= row.width && b.top >= 0 && b.bottom <= row.height,
                       name + " runs out of the row")
            for (let i = 0; i < parts.length; ++i) {
                for (let j = i + 1; j < parts.length; ++j) {
                    const a = parts[i][1], b = parts[j][1]
                    const apart = a.right <= b.left || b.right <= a.left || a.bottom <= b.top
                                  || b.bottom <= a.top
                    verify(apart, parts[i][0] + " overlaps " + parts[j][0])
                }
            }
        }

        function test_theLandedFoldersBarLeavesTheRowsAlone() {
            const folders = []
            for (let i = 1; i <= 9; ++i)
                folders.push({ folder: "2024/0" + i, files: 3, newCount: 1 })
            const made = column({ summary: clear, filedFolders: folders })
            press(made, "Show all 9 folders")
            const byName = (item, name) => {
                if (item.objectName === name)
                    return item
                for (let i = 0; i < item.children.length; ++i) {
                    const found = byName(item.children[i], name)
                    if (found)
                        return found
                }
                return null
            }
            const scrolling = byName(made, "landedRowsScrolling")
            verify(scrolling !== null && scrolling.visible)
            const bar = byName(scrolling, "landedScrollBar")
            verify(bar.visible)
            const barLeft = bar.mapToItem(made, 0, 0).x
            const open = find(made, "Open 2024/01 in the file manager")
            verify(open.mapToItem(made, open.width, 0).x <= barLeft,
                   "Open ends at " + open.mapToItem(made, open.width, 0).x + ", the bar starts at "
                   + barLeft)
        }

        function test_notesPanelByStateAndSetting() {
            const off = column({ summary: clear, libraryNotesOn: false })
            press(off, "Write library notes")
            compare(off.run.calls, ["call: startLibraryNotes()"])
            const on = column({ summary: clear, libraryNotesOn: true })
            verify(find(on, "LIBRARY NOTES") === null)
            const saved = column({ summary: clear, notesState: {
                kind: "done", drives: ["Blue"], folder: "/media/me/Blue/Vessik Notes", files: 12,
                looked: 12, shoots: 2, byAgent: 0 } })
            verify(find(saved, "Saved on Blue in \"Vessik Notes\": 12 files in 2 days.") !== null)
            press(saved, "Show")
            compare(saved.run.calls,
                    ["call: revealFile(\"/media/me/Blue/Vessik Notes/CONTEXT.md\")"])
        }

        function test_theParityFillLineEndsTheStack() {
            const sentence = "Blue has 3 files (12 MB) that Red doesn't, from earlier runs. "
                             + "Copying them adds only what's missing, each checked against its "
                             + "card's fingerprint. Nothing is deleted."
            const made = column({ summary: partial, parityFillLine: sentence,
                                  libraryNotesOn: false })
            const line = find(made, sentence)
            verify(line !== null, "no parity-fill line")
            const notes = find(made, "Write library notes")
            verify(notes !== null)
            verify(line.mapToItem(made, 0, 0).y > notes.mapToItem(made, 0, 0).y,
                   "below the notes")
            // It wraps inside the column.
            verify(line.height > 20 && line.width <= 428, line.width + "x" + line.height)
            made.run.parityFillLine = ""
            tryVerify(() => find(made, sentence) === null, eventWaitMs)
        }

        // The clip opens the same share menu as the ticket's pictures, over the clip alone.
        function test_shareMenuSharesTheTicketOrTheClip_data() {
            return [
                { tag: "ticket", item: "Share ticket (picture)",
                  picker: "ticketSharePicker", items: ["/tmp/t-story.png", "/tmp/t-square.png"] },
                { tag: "clip", item: "Share run (6-second video)",
                  picker: "videoSharePicker", items: ["/tmp/Vessik-run-0007.mp4"] },
            ]
        }
        function test_shareMenuSharesTheTicketOrTheClip(data) {
            const made = column({ summary: clear,
                                  ticketImages: ["/tmp/t-story.png", "/tmp/t-square.png"],
                                  shareRunVideo: "/tmp/Vessik-run-0007.mp4" })
            press(made, "Share")
            press(made.Window.window.contentItem, data.item)
            const picker = findChild(made, data.picker)
            verify(picker !== null, data.picker)
            tryCompare(picker, "openings", 1, eventWaitMs)
            compare(picker.items.map(String), data.items)
            verify(picker.menu.visible, "the share menu is open")
            verify(picker.entries.some(e => e.title === "Show in the file manager"))
            // Nothing else is shown or revealed until an entry is chosen.
            compare(made.run.calls, [])
            picker.menu.close()
        }

        function test_theTicketStandsBesideTheStackWithRoom() {
            const narrow = column({ summary: clear }, 428)
            const wide = column({ summary: clear }, 600)
            const sideOf = made => find(made, "VESSIK \u00B7 CLAIM TICKET")
            verify(sideOf(narrow) !== null && sideOf(wide) !== null)
            const x = made => sideOf(made).mapToItem(made, 0, 0).x
            verify(x(wide) > 300, "beside: " + x(wide))
            verify(x(narrow) < 200, "inside: " + x(narrow))
            // After the eject the ticket goes.
            wide.run.ejected = true
            Clock.advance(2)
            tryVerify(() => sideOf(wide) === null, eventWaitMs)
        }
    }
}
