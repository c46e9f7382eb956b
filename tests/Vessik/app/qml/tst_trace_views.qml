import QtQuick
import QtTest
import Vessik.Look

Item {
    id: root
    width: 900
    height: 400

    Rectangle {
        id: element
        x: 100
        y: 100
        width: 200
        height: 80
    }
    DemoGlow {
        id: glow
        anchors.fill: element
        radius: 12
    }
    DemoFeed {
        id: feed
        y: 250
        width: root.width
    }

    function findAll(item, name, out) {
        if (item.objectName === name && item.visible)
            out.push(item)
        for (let i = 0; i < item.children.length; ++i)
            findAll(item.children[i], name, out)
        return out
    }
    function lineTexts() {
        const lines = findAll(feed, "momentLine", [])
        lines.sort((a, b) => a.y - b.y)
        return lines.map(l => l.text)
    }

    TestCase {
        name: "TraceViews"
        when: windowShown

        function init() {
            Trace.isOn = false   // empties the moments
            ReduceMotion.on = false
            Clock.setNow(0)
            glow.worker = "code"
            glow.live = false
            glow.tag = true
        }

        function test_traceOffShowsNothing() {
            glow.live = true
            Trace.post("agent", "Worded the plan")
            compare(glow.visible, false)
            compare(feed.visible, false)
            compare(feed.implicitHeight, 0)
        }

        function test_noWorkerNoGlow() {
            Trace.isOn = true
            glow.worker = ""
            compare(glow.visible, false)
            glow.worker = "agent"
            compare(glow.visible, true)
        }

        function test_glowOpacities_data() {
            return [
                { tag: "live, reduce motion", live: true, reduce: true, time: 0.4,
                  stroke: 0.55, shadow: 0.495, blur: 8.8 },
                { tag: "settled", live: false, reduce: false, time: 0.4,
                  stroke: 0.55, shadow: 0.35, blur: 7 },
                { tag: "live, pulse at its peak", live: true, reduce: false, time: 0.4,
                  stroke: 1.0, shadow: 0.9, blur: 16 },
                { tag: "live, pulse at its middle", live: true, reduce: false, time: 0,
                  stroke: 0.725, shadow: 0.6525, blur: 11.6 },
                { tag: "live, pulse at its low", live: true, reduce: false, time: 1.2,
                  stroke: 0.45, shadow: 0.405, blur: 7.2 },
            ]
        }
        function test_glowOpacities(data) {
            Trace.isOn = true
            ReduceMotion.on = data.reduce
            Clock.setNow(data.time)
            glow.live = data.live
            verify(glow.visible)
            fuzzyCompare(glow.strokeOpacity, data.stroke, 1e-9)
            fuzzyCompare(glow.shadowOpacity, data.shadow, 1e-9)
            fuzzyCompare(glow.shadowBlur, data.blur, 1e-9)
        }

        function test_stillGlowIgnoresTheClock() {
            Trace.isOn = true
            ReduceMotion.on = true
            glow.live = true
            Clock.setNow(0.4)
            compare(glow.strokeOpacity, 0.55)
            Clock.setNow(1.2)
            compare(glow.strokeOpacity, 0.55)
        }

        function test_glowTakesNoClicksAndIsNotRead() {
            Trace.isOn = true
            compare(glow.enabled, false)
            compare(glow.Accessible.ignored, true)
        }

        function test_badgeWords() {
            Trace.isOn = true
            glow.worker = "agent"
            const tags = findAll(glow, "", []).filter(i => i.word !== undefined && i.visible)
            compare(tags.length, 1)
            compare(tags[0].word, "AGENT")
            compare(tags[0].symbolName, "sparkles")
            glow.worker = "code"
            compare(tags[0].word, "CODE")
            compare(tags[0].symbolName, "gearshape.2")
            glow.tag = false
            compare(tags[0].visible, false)
        }

        function test_feedShowsTheNewestTwoNewestFirst() {
            Trace.isOn = true
            compare(feed.height, 58)
            compare(Trace.feedLabel, "Code and agent demo")
            compare(findAll(feed, "emptyLine", []).length, 1)

            ReduceMotion.on = true
            Trace.post("code", "Read the card")
            tryVerify(() => lineTexts().length === 1, eventWaitMs)
            compare(findAll(feed, "emptyLine", []).length, 0)
            compare(Trace.feedLabel, "CODE: Read the card")

            Trace.post("code", "Planned 120 clips")
            Trace.post("agent", "Worded the plan")
            tryVerify(() => lineTexts().length === 2, eventWaitMs)
            compare(lineTexts(), ["Worded the plan", "Planned 120 clips"])
            compare(Trace.feedLabel, "AGENT: Worded the plan")
            compare(feed.Accessible.name, "AGENT: Worded the plan")
        }
    }
}
