import QtQuick
import QtTest
import QtQuick.Controls
import Vessik.Look
import Vessik.Mirror

// The mirror sheet over the stand-in model: what shows in which stage, what the buttons do,
// and what a pick writes.
Item {
    id: root
    width: 780
    height: 640

    Component { id: modelComponent; FakeMirrorModel {} }
    Component { id: sheetComponent; MirrorSheet { width: 780; height: 640 } }
    Component { id: iconComponent; DriveIcon {} }

    readonly property var studio: ({ label: "Studio SSD", url: "/media/studio" })
    readonly property var travel: ({ label: "Travel Drive", url: "/media/travel" })
    readonly property var gaps: ({
        a: { copy: 1, label: "Studio SSD", url: "file:///media/studio" },
        b: { copy: 2, label: "Travel Drive", url: "file:///media/travel" },
        missingOnA: [{ path: "Clips/C0000.mp4", size: 150000000 }],
        missingOnB: [{ path: "2024/IMG_0000.jpg", size: 4200000 }],
        filesOnA: 1, filesOnB: 1, bytesOnA: 4200000, bytesOnB: 150000000,
        skippedOnA: [], skippedOnB: [], clashesOnA: [], clashesOnB: []
    })
    readonly property var oneSided: Object.assign({}, gaps, { missingOnA: [] })
    readonly property var words: ({ text: "Travel Drive lacks a photo.", source: "rules", rejected: [] })
    readonly property string longLabel: "Archive of the whole family's holiday footage, 2019 to 2024"
    // The usual compared state: both drives lack files, one of them from many folders, with a
    // clash, the left-alone note and the assistant's words.
    readonly property var volumes: ({ "/media/studio": { free: 1200000000000, total: 2000000000000 },
                                      "/media/travel": { free: 40000000000, total: 1000000000000 } })
    readonly property var usualPlan: {
        const missing = []
        for (let shoot = 1; shoot <= 7; ++shoot)
            for (let i = 0; i < 2; ++i)
                missing.push({ path: "2024/Shoot " + shoot + "/IMG_000" + i + ".jpg", size: 4200000 })
        return Object.assign({}, gaps, {
            missingOnA: [{ path: "Clips/C0000.mp4", size: 150000000 },
                         { path: "Clips/C0001.mp4", size: 150000000 }],
            missingOnB: missing, filesOnA: 1204, filesOnB: 980,
            skippedOnA: [{ path: "$RECYCLE.BIN", bytes: 10 }],
            clashesOnB: ["2024/Shoot 1/IMG_0000.jpg", "2024/Shoot 1/IMG_0001.jpg"]
        })
    }
    readonly property var longPlan: Object.assign({}, usualPlan, {
        a: { copy: 1, label: root.longLabel + " A", url: "file:///media/studio" },
        b: { copy: 2, label: root.longLabel + " B", url: "file:///media/travel" }
    })

    TestCase {
        name: "MirrorSheet"
        when: windowShown

        // The sheets made by the test, torn down before their models as the app does: the front
        // desk closes the sheet before it lets its mirror model go.
        property var sheets: []
        function cleanup() {
            for (const sheet of sheets)
                sheet.destroy()
            sheets = []
        }

        function sheetOver(fixture) {
            const model = createTemporaryObject(modelComponent, root, {
                fixture: Object.assign({ first: root.studio, second: root.travel }, fixture)
            })
            const sheet = createTemporaryObject(sheetComponent, root, { model: model })
            sheets.push(sheet)
            return { model: model, sheet: sheet }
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
        function shown(item) {
            for (let it = item; it; it = it.parent)
                if (!it.visible)
                    return false
            return true
        }

        function test_whatShowsInEachStage_data() {
            return [
                { tag: "pick", fixture: { stage: "pick" }, thorough: true, note: false, chooser: false },
                { tag: "comparing", fixture: { stage: "comparing", explanation: root.words },
                  thorough: false, note: false, chooser: false },
                { tag: "compared, both lack", fixture: { stage: "compared", plan: root.gaps, explanation: root.words },
                  thorough: false, note: true, chooser: true },
                { tag: "compared, one side lacks", fixture: { stage: "compared", plan: root.oneSided },
                  thorough: false, note: false, chooser: false },
                { tag: "copying", fixture: { stage: "copying", plan: root.gaps, explanation: root.words,
                                             copying: { done: 1, total: 2 } },
                  thorough: false, note: true, chooser: false },
                { tag: "done", fixture: { stage: "done", plan: root.gaps, explanation: root.words,
                                          summary: { copiedToA: 1, copiedToB: 1, failed: [] } },
                  thorough: false, note: false, chooser: false },
            ]
        }
        function test_whatShowsInEachStage(data) {
            const s = sheetOver(data.fixture)
            compare(shown(named(s.sheet, "thorough")), data.thorough, "check box")
            compare(shown(named(s.sheet, "direction")), data.chooser, "direction chooser")
            compare(shown(named(s.sheet, "assistantNote")), data.note, "assistant's note")
        }

        function test_stopIsDisabledWhileStopping() {
            const running = sheetOver({ stage: "comparing" })
            const stop = named(running.sheet, "secondary").text === "Stop"
                ? named(running.sheet, "secondary") : named(running.sheet, "primary")
            compare(stop.text, "Stop")
            verify(stop.enabled)
            mouseClick(stop)
            compare(running.model.calls, ["call: stop()"])

            const stopping = sheetOver({ stage: "comparing", stopping: true })
            const later = named(stopping.sheet, "secondary").text === "Stopping…"
                ? named(stopping.sheet, "secondary") : named(stopping.sheet, "primary")
            compare(later.text, "Stopping…")
            verify(!later.enabled)
            mouseClick(later)
            compare(stopping.model.calls, [])
        }

        // The sheet's middle: the one flickable in it.
        function middleOf(item) {
            if (item.flickableDirection !== undefined)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = middleOf(item.children[i])
                if (found)
                    return found
            }
            return null
        }
        function sheetAt(item) {
            return item.mapToItem(root, 0, 0)
        }

        function test_driveIconShowsTheDesktopsIconOrTheSymbol_data() {
            return [
                // The theme made by the test's main: a red folder, a blue removable drive.
                { tag: "a folder", url: Qt.resolvedUrl("."), found: true, colour: "#ff0000" },
                { tag: "a volume's own folder", url: "/proc", found: true, colour: "#0000ff" },
                { tag: "no drive", url: "", found: false },
                { tag: "a folder that is gone", url: "/nowhere/at/all", found: false },
            ]
        }
        function test_driveIconShowsTheDesktopsIconOrTheSymbol(data) {
            const icon = createTemporaryObject(iconComponent, root, { url: data.url })
            compare(named(icon, "desktopIcon").found, data.found)
            compare(named(icon, "driveSymbol").visible, !data.found)
            if (!data.found)
                return
            const image = grabImage(icon)
            compare(String(image.pixel(24, 24)), data.colour)
        }

        function test_longDriveLabelsKeepTheButtonsAndChooserInside() {
            const s = sheetOver({ first: { label: root.longLabel + " A", url: "/media/studio" },
                                  second: { label: root.longLabel + " B", url: "/media/travel" },
                                  stage: "compared", plan: root.longPlan, volumes: root.volumes })
            const primary = named(s.sheet, "primary")
            verify(shown(primary), "copy button")
            verify(sheetAt(primary).x >= 20, "copy button's left edge " + sheetAt(primary).x)
            verify(sheetAt(primary).x + primary.width <= 760)
            const chooser = named(s.sheet, "direction")
            verify(shown(chooser))
            verify(sheetAt(chooser).x + chooser.width <= 760,
                   "chooser's right edge " + (sheetAt(chooser).x + chooser.width))
        }

        function test_theMiddleShowsItsIndicatorWhileAnythingIsBelowTheFold() {
            const s = sheetOver({ stage: "compared", plan: root.usualPlan, explanation: root.words,
                                  volumes: root.volumes })
            const indicator = middleOf(s.sheet).ScrollBar.vertical
            verify(indicator.size < 1, "the compared sheet overflows: " + indicator.size)
            compare(indicator.policy, ScrollBar.AlwaysOn)
            const picking = sheetOver({ stage: "pick" })
            const none = middleOf(picking.sheet).ScrollBar.vertical
            verify(none.policy !== ScrollBar.AlwaysOn)
        }

        function test_theMascotsHeadIsRoundAndTheGoldIsTheAppearancesInk() {
            Appearance.dark = false
            const s = sheetOver({ stage: "compared", plan: root.gaps, explanation: root.words })
            const note = named(s.sheet, "assistantNote")
            const image = grabImage(s.sheet)
            const at = sheetAt(note)
            // The corner of the 32-point head shows the sheet, not the head's fill.
            compare(String(image.pixel(at.x + 1, at.y + 1)), String(Colors.canvas))
            verify(String(image.pixel(at.x + 16, at.y + 16)) !== String(Colors.canvas))
            const arrow = named(s.sheet, "arrowTint")
            verify(arrow)
            compare(String(arrow.color), "#806a40")
        }

        function test_pickingADriveWritesItThenResets() {
            const s = sheetOver({ stage: "compared", plan: root.gaps })
            s.model.pick(1, 1)
            compare(s.model.calls, ["set: first = {\"label\":\"Travel Drive\"}", "call: reset()"])
        }
    }
}
