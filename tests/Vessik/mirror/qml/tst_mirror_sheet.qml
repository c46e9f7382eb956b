import QtQuick
import QtTest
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

    TestCase {
        name: "MirrorSheet"
        when: windowShown

        function sheetOver(fixture) {
            const model = createTemporaryObject(modelComponent, root, {
                fixture: Object.assign({ first: root.studio, second: root.travel }, fixture)
            })
            const sheet = createTemporaryObject(sheetComponent, root, { model: model })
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

        function test_pickingADriveWritesItThenResets() {
            const s = sheetOver({ stage: "compared", plan: root.gaps })
            s.model.pick(1, 1)
            compare(s.model.calls, ["set: first = {\"label\":\"Travel Drive\"}", "call: reset()"])
        }
    }
}
