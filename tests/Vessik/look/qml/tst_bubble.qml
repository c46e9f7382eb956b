import QtQuick
import QtTest
import Vessik.Look
import Vessik.RunFake

Item {
    id: root
    width: 500
    height: 400

    property int spaceShortcuts: 0
    property int returnShortcuts: 0
    // Window shortcuts that must never fire from keys typed into the ask field.
    Shortcut { sequence: "Space"; onActivated: root.spaceShortcuts += 1 }
    Shortcut { sequence: "Return"; onActivated: root.returnShortcuts += 1 }

    Component { id: runComponent; FakeRunModel {} }
    Component { id: bubbleComponent; SpeechBubble { width: 320 } }
    Item { id: elsewhere; focus: true; width: 10; height: 10 }

    TestCase {
        name: "Bubble"
        when: windowShown

        function init() {
            Clock.setNow(0)
            ReduceMotion.on = false
            Trace.isOn = false
            root.spaceShortcuts = 0
            root.returnShortcuts = 0
        }

        // What the bubble asked and how often it cleared, from the run's log.
        function questions(run) {
            return run.calls.filter(c => c.startsWith("call: ask("))
                            .map(c => JSON.parse(c.slice(10, -1)))
        }
        function clears(run) {
            return run.calls.filter(c => c === "call: clearAnswer()").length
        }
        function makeRun(fields) {
            return createTemporaryObject(runComponent, root, fields || {})
        }
        function bubble(run, props) {
            return createTemporaryObject(bubbleComponent, root,
                                         Object.assign({ run: run }, props || {}))
        }

        // What the rules make of the run's fields as QML hands them over: absent optionals are
        // undefined (or null), a rules tip counts by presence.
        function test_rules_data() {
            const esc = "Twelve photos have no date."
            return [
                { tag: "nothing", fields: {}, line: "", worker: "code", escalating: false,
                  close: "Hide tips" },
                { tag: "nulls", fields: { asked: null, answer: null, tip: null }, line: "",
                  worker: "code", escalating: false, close: "Hide tips" },
                { tag: "tip", fields: { tip: "Eject when done." }, line: "Eject when done.",
                  worker: "code", escalating: false, close: "Hide tips" },
                { tag: "escalation by rules", fields: { rulesTip: {}, escalationLine: esc, tip: "t" },
                  line: esc, worker: "code", escalating: true, close: "" },
                { tag: "escalation by the model",
                  fields: { rulesTip: {}, escalationLine: esc,
                            escalationAdvice: { source: "model" } },
                  line: esc, worker: "agent", escalating: true, close: "" },
                { tag: "line without a rules tip", fields: { escalationLine: esc, tip: "t" },
                  line: "t", worker: "code", escalating: false, close: "Hide tips" },
                { tag: "asked over an escalation",
                  fields: { asked: "Why?", rulesTip: {}, escalationLine: esc },
                  line: esc, worker: "code", escalating: false, close: "Close the answer" },
                { tag: "thinking", fields: { asked: "Why?", answering: true },
                  line: "Let me think.", worker: "code", escalating: false,
                  close: "Close the answer" },
                { tag: "answer by the model",
                  fields: { asked: "Why?", answer: { text: "Because.", source: "model" } },
                  line: "Because.", worker: "agent", escalating: false,
                  close: "Close the answer" },
                { tag: "answer by rules",
                  fields: { asked: "Why?", answer: { text: "Because.", source: "rules" } },
                  line: "Because.", worker: "code", escalating: false,
                  close: "Close the answer" },
            ]
        }
        function test_rules(data) {
            const b = bubble(makeRun(data.fields))
            compare(b.line, data.line)
            compare(b.glowWorker, data.worker)
            compare(b.isEscalating, data.escalating)
            compare(findChild(b, "lineText").text, data.line)
            const close = findChild(b, "closeButton")
            compare(close.visible, !data.escalating)
            if (close.visible)
                compare(close.Accessible.name, data.close)
        }

        // While answering, the glow's worker is the agent only when the trace holds a live
        // moment of the agent answering.
        function test_thinkingGlowFollowsTheTrace() {
            Trace.isOn = true
            const b = bubble(makeRun({ asked: "Why?", answering: true }))
            const glow = findChild(b, "bubbleGlow")
            compare(glow.visible, true)
            compare(glow.worker, "code")
            compare(glow.live, true)
            Trace.begin("agent.answer.run", "agent", "Answering")
            compare(glow.worker, "agent")
            Trace.settle("agent.answer.run")
            compare(glow.worker, "code")
            Trace.begin("agent.plan", "agent", "Planning")
            compare(glow.worker, "code")
            Trace.isOn = false
            compare(glow.visible, false)
        }

        function test_escalationThenAsk() {
            const run = makeRun({ rulesTip: {}, escalationLine: "Twelve photos have no date." })
            const b = bubble(run)
            const line = findChild(b, "lineText")
            compare(line.font.pixelSize, Type.bodyLarge.pixelSize)
            compare(line.Accessible.ignored, true)
            compare(findChild(b, "closeButton").visible, false)
            b.draft = "Where do they go?"
            b.submit()
            compare(b.draft, "")
            compare(run.asked, "Where do they go?")
            compare(line.text, "Let me think.")
            compare(line.font.pixelSize, Type.body.pixelSize)
            compare(line.Accessible.ignored, false)
            compare(findChild(b, "closeButton").visible, true)
            compare(findChild(b, "creditText").visible, false)
            compare(findChild(b, "spinner").visible, true)
            compare(findChild(b, "sendButton").visible, false)
        }

        function test_answerShowsItsCredit() {
            const run = makeRun({ asked: "Why?", answer: { text: "Because.", source: "model" } })
            const b = bubble(run)
            compare(findChild(b, "creditText").text, "Suggested by Vessik")
            compare(findChild(b, "askedText").text, "You asked: Why?")
            run.answer = { text: "Because.", source: "rules" }
            compare(findChild(b, "creditText").text, "Suggested by rules")
            // A new question clears the answer: thinking, no credit.
            run.ask("And then?")
            compare(findChild(b, "lineText").text, "Let me think.")
            compare(findChild(b, "creditText").visible, false)
        }

        // The new line fades in over the old one on the Clock; under reduce motion at once.
        function test_lineCrossFades() {
            const run = makeRun({ tip: "First." })
            const b = bubble(run)
            const line = findChild(b, "lineText")
            compare(line.opacity, 1)
            run.tip = "Second."
            compare(line.text, "Second.")
            compare(line.opacity, 0)
            Clock.setNow(0.125)
            fuzzyCompare(line.opacity, 0.5, 1e-9)
            Clock.setNow(1)
            compare(line.opacity, 1)
            ReduceMotion.on = true
            run.tip = "Third."
            compare(line.opacity, 1)
        }

        function test_close() {
            const run = makeRun({ asked: "Why?", answer: { text: "Because.", source: "rules" } })
            const b = bubble(run)
            mouseClick(findChild(b, "closeButton"))
            compare(clears(run), 1)
            compare(run.asked, undefined)
            compare(run.tipsHidden, false)
            compare(findChild(b, "closeButton").Accessible.name, "Hide tips")
            mouseClick(findChild(b, "closeButton"))
            compare(clears(run), 1)
            compare(run.tipsHidden, true)
        }

        function test_typingAndReturnAsk() {
            const run = makeRun()
            const b = bubble(run)
            const field = findChild(b, "askField")
            mouseClick(field)
            compare(b.focused, true)
            keyClick(Qt.Key_W)
            keyClick(Qt.Key_H)
            keyClick(Qt.Key_Y)
            compare(b.draft, "why")
            compare(findChild(b, "placeholder").visible, false)
            keyClick(Qt.Key_Return)
            compare(b.draft, "")
            compare(questions(run), ["why"])
            compare(run.asked, "why")
            compare(findChild(b, "placeholder").visible, true)
        }

        // A blank draft: Return empties the field and nothing else changes; the send button is
        // dark (the draft is not empty) but disabled (it is blank once trimmed).
        function test_blankDraft() {
            const run = makeRun({ tipsHidden: true, tip: "Eject when done." })
            const b = bubble(run)
            const send = findChild(b, "sendButton")
            const symbol = findChild(b, "sendSymbol")
            compare(symbol.color, Colors.paperRule)
            compare(send.enabled, false)
            mouseClick(findChild(b, "askField"))
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Space)
            compare(b.draft, "  ")
            compare(symbol.color, Colors.paperInk)
            compare(send.enabled, false)
            keyClick(Qt.Key_Return)
            compare(b.draft, "")
            compare(run.asked, undefined)
            compare(run.tipsHidden, true)
            compare(findChild(b, "lineText").text, "Eject when done.")
            b.draft = "a"
            compare(send.enabled, true)
            mouseClick(send)
            compare(run.asked, "a")
        }

        function test_canSend_data() {
            return [
                { tag: "empty", draft: "", can: false },
                { tag: "blanks and tabs", draft: " \t  ", can: false },
                { tag: "text in blanks", draft: "  a ", can: true },
                { tag: "line break", draft: "\n", can: true },
                { tag: "emoji", draft: "📷", can: true },
            ]
        }
        function test_canSend(data) {
            compare(BubbleRules.canSend(data.draft), data.can)
        }

        // Return and Space typed in the field stay there; elsewhere the window's shortcuts
        // take them.
        function test_fieldKeepsItsKeys() {
            const run = makeRun()
            const b = bubble(run)
            elsewhere.forceActiveFocus()
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            compare(root.spaceShortcuts, 1)
            compare(root.returnShortcuts, 1)
            mouseClick(findChild(b, "askField"))
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_Return)
            compare(root.spaceShortcuts, 1)
            compare(root.returnShortcuts, 1)
            compare(questions(run), [" a"])
        }

        // Long, empty, emoji and right-to-left texts: the question keeps to two lines.
        function test_awkwardTexts_data() {
            return [
                { tag: "long", text: "why ".repeat(500) },
                { tag: "empty", text: "" },
                { tag: "emoji", text: "📷🎞️".repeat(100) },
                { tag: "right to left", text: "למה חסרים שני קבצים? ".repeat(40) },
            ]
        }
        function test_awkwardTexts(data) {
            const b = bubble(makeRun({ asked: data.text,
                                       answer: { text: data.text, source: "rules" } }))
            const asked = findChild(b, "askedText")
            verify(asked.lineCount <= 2)
            compare(findChild(b, "lineText").text, data.text)
            verify(b.height > 0)
        }

        function test_tailSide() {
            const b = bubble(makeRun(), { tailOnLeading: false })
            compare(findChild(b, "bubbleShape").tailOnLeading, false)
            b.tailOnLeading = true
            compare(findChild(b, "bubbleShape").tailOnLeading, true)
        }
    }
}
