import QtQuick
import QtQuick.Templates as T
import Vessik.Look

// The mascot's speech bubble: one line of the assistant's voice for the run (its thinking, its
// answer, the escalation line or the desk's tip), the question asked and who answered, and a
// field to ask a question. Reads everything from `run` (asked, answer {text, source},
// answering, escalationAdvice {source}, rulesTip, escalationLine, tip, tipsHidden, ask(q),
// clearAnswer()); keeps only the text being typed.
Item {
    id: bubble
    property var run: null
    property bool tailOnLeading: true
    property alias draft: field.text
    readonly property bool focused: field.activeFocus
    // How far the paper's tail and shadow reach past the bubble on every side.
    readonly property real paperMargin: box.paperMargin

    function present(v) { return v !== undefined && v !== null }

    readonly property bool asked: run !== null && present(run.asked)
    readonly property bool answered: run !== null && present(run.answer)
    readonly property bool answering: run !== null && !!run.answering
    // The run's fields as the rules read them.
    readonly property var fields: run === null ? ({}) : {
        "asked": run.asked,
        "answer": run.answer,
        "answering": run.answering,
        "escalationAdvice": run.escalationAdvice,
        "rulesTip": present(run.rulesTip) ? true : undefined,
        "escalationLine": run.escalationLine,
        "tip": run.tip,
        "traceAgentAnswering": Trace.moments.length >= 0
                               && Trace.hasLiveMoment("agent", "agent.answer")
    }
    readonly property string line: BubbleRules.line(fields)
    readonly property string glowWorker: BubbleRules.glowWorker(fields)
    readonly property bool isEscalating: BubbleRules.isEscalating(fields)
    readonly property string closeLabel: BubbleRules.closeLabel(fields)

    // Takes the draft, empties the field, and asks; the run ignores a blank question.
    function submit() {
        const question = field.text
        field.text = ""
        if (run !== null)
            run.ask(question)
    }
    function close() {
        if (run === null)
            return
        if (asked)
            run.clearAnswer()
        else
            run.tipsHidden = true
    }

    implicitWidth: 320
    implicitHeight: box.implicitHeight
    Accessible.role: Accessible.Grouping
    Accessible.name: "Vessik"

    BubbleBox {
        id: box
        width: bubble.width
        tailOnLeading: bubble.tailOnLeading

        Column {
            spacing: 8

            Item {
                objectName: "topRow"
                width: parent.width
                height: Math.max(texts.implicitHeight, closeButton.visible ? closeButton.height : 0)

                Column {
                    id: texts
                    width: parent.width - (closeButton.visible ? closeButton.width + 8 : 0)
                    spacing: 4

                    Text {
                        objectName: "askedText"
                        visible: bubble.asked
                        width: parent.width
                        text: bubble.asked ? "You asked: " + bubble.run.asked : ""
                        font: Type.caption
                        color: Colors.paperInkDim
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                    Item {
                        id: lineBox
                        width: parent.width
                        height: Math.max(lineText.implicitHeight, fadingText.visible
                                         ? fadingText.implicitHeight : 0)
                        // A new line fades in over the old one, 0.25 s on the Clock.
                        readonly property string shown: bubble.line
                        property string current: ""
                        property string previous: ""
                        property real fadeStart: -Infinity
                        // Reads the clock only while a line fades in, so a bubble at rest (or
                        // hidden) does not keep the clock ticking every frame.
                        property bool fading: false
                        readonly property real fade: ReduceMotion.on || !fading ? 1
                            : Math.min(1, Math.max(0, (Clock.now - fadeStart) / 0.25))
                        onFadeChanged: {
                            if (fading && fade >= 1)
                                Qt.callLater(() => { lineBox.fading = false })
                        }
                        property bool built: false
                        Component.onCompleted: {
                            current = shown
                            built = true
                        }
                        onShownChanged: {
                            if (!built || shown === current)
                                return
                            previous = current
                            current = shown
                            fadeStart = Clock.now
                            fading = true
                        }
                        Text {
                            id: fadingText
                            visible: lineBox.fade < 1
                            width: parent.width
                            text: lineBox.previous
                            opacity: 1 - lineBox.fade
                            font: lineText.font
                            color: Colors.paperInk
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                            Accessible.ignored: true
                        }
                        Text {
                            id: lineText
                            objectName: "lineText"
                            width: parent.width
                            text: lineBox.current
                            opacity: lineBox.fade
                            font: bubble.isEscalating ? Type.bodyLarge : Type.body
                            color: Colors.paperInk
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                            Accessible.ignored: bubble.isEscalating
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                    Text {
                        objectName: "creditText"
                        visible: bubble.answered
                        width: parent.width
                        text: bubble.answered && bubble.run.answer.source === "model"
                              ? "Suggested by Vessik" : "Suggested by rules"
                        textFormat: Text.PlainText
                        font: Type.caption
                        color: Colors.paperInkDim
                        elide: Text.ElideRight
                    }
                }

                T.AbstractButton {
                    id: closeButton
                    objectName: "closeButton"
                    visible: !bubble.isEscalating
                    anchors.right: parent.right
                    // On the first line of text.
                    y: Math.max(0, (bubble.asked ? 0 : (lineText.font.pixelSize * 1.2 - height) / 2))
                    width: 16
                    height: 16
                    hoverEnabled: true
                    Accessible.role: Accessible.Button
                    Accessible.name: bubble.closeLabel
                    Accessible.description: bubble.closeLabel
                    onClicked: bubble.close()
                    contentItem: Symbol {
                        name: "xmark"
                        size: 10
                        weight: Font.DemiBold
                        color: Colors.paperInkDim
                    }
                    T.ToolTip {
                        visible: closeButton.hovered
                        delay: 700
                        text: bubble.closeLabel
                        padding: 4
                        contentItem: Text {
                            text: bubble.closeLabel
                            textFormat: Text.PlainText
                            font: Type.caption
                            color: Colors.paperInk
                        }
                        background: RoundedBox {
                            radius: 4
                            color: Colors.paper
                            borderColor: Colors.paperRule
                            borderWidth: 1
                        }
                    }
                }
            }

            Item {
                objectName: "askRow"
                width: parent.width
                height: 28

                RoundedBox {
                    anchors.fill: parent
                    radius: 8
                    color: Qt.rgba(1, 1, 1, 0.55)
                    borderColor: Colors.paperRule
                    borderWidth: 1
                }
                TextInput {
                    id: field
                    objectName: "askField"
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.right: trailing.left
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    font: Type.caption
                    color: Colors.paperInk
                    selectionColor: Colors.paperRule
                    selectedTextColor: Colors.paperInk
                    clip: true
                    activeFocusOnTab: true
                    Accessible.role: Accessible.EditableText
                    Accessible.name: "Ask Vessik"
                    // Return, Enter and Space typed here stay here: no window shortcut takes them.
                    Keys.onShortcutOverride: event => {
                        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                                || event.key === Qt.Key_Space)
                            event.accepted = true
                    }
                    onAccepted: bubble.submit()

                    Text {
                        objectName: "placeholder"
                        anchors.fill: parent
                        verticalAlignment: Text.AlignVCenter
                        visible: field.text.length === 0 && field.preeditText.length === 0
                        text: "Ask Vessik a question"
                        font: Type.caption
                        color: Colors.paperInkDim
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                }
                Item {
                    id: trailing
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18

                    MiniSpinner {
                        objectName: "spinner"
                        anchors.centerIn: parent
                        visible: bubble.answering
                        color: Colors.paperInkDim
                    }
                    T.AbstractButton {
                        id: sendButton
                        objectName: "sendButton"
                        anchors.fill: parent
                        visible: !bubble.answering
                        enabled: BubbleRules.canSend(field.text)
                        Accessible.role: Accessible.Button
                        Accessible.name: "Ask"
                        onClicked: bubble.submit()
                        contentItem: Symbol {
                            objectName: "sendSymbol"
                            name: "arrow.up.circle.fill"
                            size: 16
                            color: field.text.length > 0 ? Colors.paperInk : Colors.paperRule
                        }
                    }
                }
            }
        }
    }

    DemoGlow {
        objectName: "bubbleGlow"
        anchors.fill: box
        worker: bubble.glowWorker
        live: bubble.answering
        radius: 12
        tag: true
    }
}
