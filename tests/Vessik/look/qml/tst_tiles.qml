import QtQuick
import QtTest
import Vessik.Look

Item {
    id: root
    width: 500
    height: 400

    Component { id: tileComponent; DriveTile { width: 220 } }
    Component { id: shelfComponent; ShelfCard { width: 160 } }

    TestCase {
        name: "Tiles"
        when: windowShown

        function init() {
            Clock.setNow(0)
            ReduceMotion.on = false
        }

        function tile(fields) {
            const state = Object.assign({ label: "Blue", meta: "1 TB free", tone: "ready",
                                          progress: 0, note: "Waiting", count: "0 / 10",
                                          dashed: false }, fields)
            return createTemporaryObject(tileComponent, root, { state: state })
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
        function test_aNarrowTileReadsItsNameWhole() {
            const t = tile({ label: "This computer" })
            t.width = 150
            const label = named(t, "label")
            verify(!label.truncated)
            t.width = 220
            verify(!label.truncated)
            // With room, the drive's frame stays.
            t.width = 400
            verify(!t.compact)
        }

        function test_railFill_data() {
            return [
                { tag: "zero", progress: 0, fill: 0 },
                { tag: "negative", progress: -2, fill: 0 },
                { tag: "half", progress: 0.5, fill: 110 },
                { tag: "over one", progress: 3, fill: 220 },
                { tag: "nan", progress: NaN, fill: 0 },
                { tag: "plus infinity", progress: Infinity, fill: 0 },
                { tag: "minus infinity", progress: -Infinity, fill: 0 },
            ]
        }
        function test_railFill(data) {
            const t = tile({ tone: "live", progress: data.progress })
            fuzzyCompare(findChild(t, "railFill").width, data.fill, 1e-6)
            compare(findChild(t, "check").visible, false)
        }

        function test_railEasesOverATenth() {
            const t = tile({ progress: 0 })
            t.state = Object.assign({}, t.state, { progress: 1 })
            compare(findChild(t, "railFill").width, 0)
            Clock.setNow(0.05)
            fuzzyCompare(findChild(t, "railFill").width, 110, 1e-6)
            Clock.setNow(0.2)
            compare(findChild(t, "railFill").width, 220)
        }

        // The run controller's tile state, as its gadget, draws as the same fields would.
        function test_readsTheRunsTileState() {
            const live = createTemporaryObject(tileComponent, root, { state: runTiles.liveHalf })
            compare(findChild(live, "railFill").width, 110)
            compare(findChild(live, "light").color, Colors.brass)
            compare(findChild(live, "note").text, "Copying")
            const ok = createTemporaryObject(tileComponent, root, { state: runTiles.doneOk })
            compare(findChild(ok, "check").visible, true)
            compare(findChild(ok, "badge").visible, true)
        }

        function test_okCheckOnlyWhenDone() {
            compare(findChild(tile({ tone: "ok", progress: 0.99 }), "check").visible, false)
            compare(findChild(tile({ tone: "ok", progress: 1 }), "check").visible, true)
            compare(findChild(tile({ tone: "ok", progress: 5 }), "check").visible, true)
            compare(findChild(tile({ tone: "warn", progress: 1 }), "check").visible, false)
        }

        function test_dashedBadTile() {
            const t = tile({ tone: "bad", progress: 0.5, dashed: true })
            compare(t.opacity, 0.9)
            compare(findChild(t, "badge").visible, false)
            const light = findChild(t, "light")
            compare(light.visible, true)
            compare(light.color, Colors.lineStrong)
            compare(findChild(t, "railFill").color, Colors.badRed)
            compare(findChild(t, "note").color, Colors.badRed)
            compare(tile({ tone: "bad" }).opacity, 1)
            compare(findChild(tile({ tone: "bad" }), "badge").visible, true)
        }

        function test_liveLightPulsesOnTheClock() {
            const light = findChild(tile({ tone: "live" }), "light")
            compare(light.color, Colors.brass)
            compare(light.dimness, 0)
            Clock.setNow(0.5)
            fuzzyCompare(light.dimness, 1, 1e-9)
            Clock.setNow(0.75)
            fuzzyCompare(light.dimness, 0.5, 1e-9)
            Clock.setNow(1)
            fuzzyCompare(light.dimness, 0, 1e-9)
        }

        function test_liveLightStopsAndResumes() {
            const t = tile({ tone: "live" })
            const light = findChild(t, "light")
            Clock.setNow(0.5)
            t.state = Object.assign({}, t.state, { tone: "ready" })
            compare(light.dimness, 0)
            Clock.setNow(2)
            t.state = Object.assign({}, t.state, { tone: "live" })
            compare(light.dimness, 0)
            Clock.setNow(2.5)
            fuzzyCompare(light.dimness, 1, 1e-9)
        }

        function test_liveUnderReduceMotionIsSteady() {
            ReduceMotion.on = true
            const light = findChild(tile({ tone: "live" }), "light")
            compare(light.color, Colors.brass)
            compare(light.live, false)
            Clock.setNow(0.5)
            compare(light.dimness, 0)
        }

        function test_metaForms() {
            const brief = findChild(tile({ meta: "1 TB free" }), "meta")
            compare(brief.font.pixelSize, Type.caption.pixelSize)
            compare(brief.lineCount, 1)
            const lengthy = findChild(tile({ meta: "x ".repeat(400) }), "meta")
            compare(lengthy.font.pixelSize, Type.micro.pixelSize)
            compare(lengthy.lineCount, 2)
        }

        function test_shelfCardDetailColour_data() {
            return [
                { tag: "none", verdict: undefined, highlighted: false, color: Colors.inkDim,
                  symbol: false },
                { tag: "none highlighted", verdict: undefined, highlighted: true,
                  color: Colors.brassInk, symbol: false },
                { tag: "clear phone", verdict: "clearPhone", highlighted: true,
                  color: Colors.okGreen, symbol: true },
                { tag: "partial", verdict: "partial", highlighted: false,
                  color: Colors.warnAmber, symbol: true },
                { tag: "not safe", verdict: "notSafePhone", highlighted: false,
                  color: Colors.badRed, symbol: true },
            ]
        }
        function test_shelfCardDetailColour(data) {
            const card = createTemporaryObject(shelfComponent, root, {
                title: "Card", detail: "64 GB", verdict: data.verdict,
                highlighted: data.highlighted })
            compare(findChild(card, "detail").color, data.color)
            compare(findChild(card, "verdictSymbol").visible, data.symbol)
            compare(card.Accessible.name, "Card, 64 GB")
        }

        function test_dimmedShelfCardStillClicks() {
            const card = createTemporaryObject(shelfComponent, root, {
                title: "Card", detail: "64 GB", dimmed: true })
            const spy = createTemporaryObject(signalSpyComponent, root, {
                target: card, signalName: "activated" })
            compare(card.opacity, 0.9)
            mouseClick(card)
            compare(spy.count, 1)
        }
    }
    Component { id: signalSpyComponent; SignalSpy {} }
}
