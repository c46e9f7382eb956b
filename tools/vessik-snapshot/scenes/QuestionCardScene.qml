import QtQuick
import Vessik.Look
import Vessik.RunWindow
import Vessik.RunFake

// One question card, "width" wide (400 unless given); its answers and replies go to a fake run
// that records them.
Item {
    id: scene
    property var fixture: ({})
    readonly property QtObject run: fake
    implicitWidth: card.width + 32
    implicitHeight: card.implicitHeight + 32

    FakeRunModel { id: fake }
    QuestionCard {
        id: card
        x: 16
        y: 16
        width: scene.fixture.width !== undefined ? scene.fixture.width : 400
        question: scene.fixture.question !== undefined ? scene.fixture.question
                  : ({ "kind": "go", "question": "", "why": "", "items": [], "options": [] })
        step: scene.fixture.step !== undefined ? scene.fixture.step : ""
        chat: scene.fixture.chat !== undefined ? scene.fixture.chat : []
        thinking: scene.fixture.thinking === true
        replies: scene.fixture.reply !== false
        hasSuggestion: scene.fixture.hasSuggestion === true
        onPick: index => fake.choose(index)
        onReply: text => fake.reply(text)
        Component.onCompleted: {
            if (scene.fixture.draft !== undefined)
                draft = scene.fixture.draft
        }
    }
    DemoGlow {
        x: card.x
        y: card.y
        width: card.width
        height: card.height
        worker: card.question && card.question.kind === "cameraName" ? "agent" : "code"
        tag: true
        radius: 8
    }
}
