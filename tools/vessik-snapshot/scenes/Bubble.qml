import QtQuick
import Vessik.Look

// The speech bubble over a run made from the fixture: "answer" is the answer's text and
// "answerSource" its source, "escalationSource" the escalation advice's source, "rulesTip" the
// presence of a rules tip. With "traceLive" given the code-and-agent trace is on, so the glow
// shows; true also puts a live moment of the agent answering in it.
Item {
    id: scene
    property var fixture: ({})
    // The bubble and its paper's reach (tail and shadow) on every side.
    implicitWidth: 320 + 2 * bubble.paperMargin
    implicitHeight: bubble.implicitHeight + 2 * bubble.paperMargin

    QtObject {
        id: run
        property var asked: scene.fixture.asked
        property var answer: scene.fixture.answer !== undefined
            ? { "text": scene.fixture.answer,
                "source": scene.fixture.answerSource !== undefined ? scene.fixture.answerSource
                                                                    : "rules" }
            : undefined
        property bool answering: scene.fixture.answering === true
        property var escalationAdvice: scene.fixture.escalationSource !== undefined
            ? { "source": scene.fixture.escalationSource } : undefined
        property var rulesTip: scene.fixture.rulesTip === true ? ({}) : undefined
        property var escalationLine: scene.fixture.escalationLine
        property var tip: scene.fixture.tip
        property bool tipsHidden: false
        function ask(question) {}
        function clearAnswer() {}
    }

    SpeechBubble {
        id: bubble
        x: paperMargin
        y: paperMargin
        width: 320
        run: run
        tailOnLeading: scene.fixture.tailOnLeading !== false
        draft: scene.fixture.draft !== undefined ? scene.fixture.draft : ""
    }

    Component.onCompleted: {
        Trace.isOn = scene.fixture.traceLive !== undefined
        if (scene.fixture.traceLive === true)
            Trace.begin("agent.answer", "agent", "Answering the question")
    }
}
