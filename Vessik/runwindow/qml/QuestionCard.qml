import QtQuick
import QtQuick.Controls
import Vessik.Look
import Vessik.RunWindow

// The question the run waits on: a step caption, the headline, why, the files or places
// concerned, one button per answer, and, where the run takes a typed reply, the exchange about
// the question and the reply line. It decides nothing: `pick` hands back an option's index and
// `reply` the typed text. The first answer takes Return, the others Ctrl+2, Ctrl+3, …; Return
// in the reply field sends instead.
Item {
    id: card
    property var question: null
    property string step: ""
    property var chat: []
    property bool thinking: false
    property bool replies: true
    property bool hasSuggestion: false
    property string draft: ""
    // The keys are the card's only while it is shown and no panel is open over it.
    property bool keysEnabled: true
    signal pick(int index)
    signal reply(string text)

    readonly property var options: question && question.options ? question.options : []
    readonly property var itemLines: question ? PlanRules.questionItemLines(question.items) : []
    readonly property string why: question && question.why ? String(question.why) : ""
    readonly property bool textFocused: Window.activeFocusItem !== null
                                        && Window.activeFocusItem.cursorPosition !== undefined

    function send() {
        const text = PlanRules.replyToSend(draft, hasSuggestion)
        draft = ""
        if (text !== null && text !== undefined)
            card.reply(text)
    }

    implicitWidth: 320
    implicitHeight: body.implicitHeight + 24
    Accessible.role: Accessible.Grouping
    Accessible.name: question ? String(question.question) : ""

    RoundedBox {
        anchors.fill: parent
        radius: 8
        color: Qt.rgba(Colors.warnAmber.r, Colors.warnAmber.g, Colors.warnAmber.b, 0.1)
        borderColor: Qt.rgba(Colors.warnAmber.r, Colors.warnAmber.g, Colors.warnAmber.b, 0.5)
        borderWidth: 1
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: card.visible && card.keysEnabled && card.options.length > 0 && !card.textFocused
        onActivated: card.pick(0)
    }
    Repeater {
        model: Math.max(0, Math.min(card.options.length, 10) - 1)
        Item {
            required property int index
            Shortcut {
                sequence: "Ctrl+" + (index + 2)
                enabled: card.visible && card.keysEnabled
                onActivated: card.pick(index + 1)
            }
        }
    }

    Column {
        id: body
        x: 12
        y: 12
        width: Math.max(0, card.width - 24)
        spacing: 6

        Row {
            objectName: "stepCaption"
            visible: card.step.length > 0
            spacing: 4
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                width: 11
                height: 11
                name: "questionmark.circle"
                size: 10
                weight: Font.DemiBold
                color: Colors.inkDim
                Accessible.ignored: true
            }
            Text {
                text: card.step
                font: Type.font("JetBrainsMono-SemiBold", 10, 1.9)
                color: Colors.inkDim
                textFormat: Text.PlainText
            }
        }
        Text {
            objectName: "headline"
            width: body.width
            text: card.question ? String(card.question.question) : ""
            font: Type.body
            color: Colors.ink
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Text {
            objectName: "why"
            visible: card.why.length > 0
            width: body.width
            text: card.why
            font: Type.caption
            color: Colors.inkDim
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Column {
            objectName: "items"
            visible: card.itemLines.length > 0
            width: body.width
            Repeater {
                model: card.itemLines
                Text {
                    required property string modelData
                    width: body.width
                    text: modelData
                    font: Type.font("JetBrainsMono-Regular", 11)
                    color: Colors.ink
                    wrapMode: Text.WrapAnywhere
                    textFormat: Text.PlainText
                }
            }
        }
        Item {
            width: 1
            height: 4 - body.spacing
            visible: card.options.length > 0
        }
        CenteredFlow {
            objectName: "answers"
            visible: card.options.length > 0
            width: body.width
            spacing: 6
            leading: true
            Repeater {
                model: card.options
                StyledButton {
                    required property int index
                    required property var modelData
                    buttonStyle: index === 0 ? "primary" : "ghost"
                    small: true
                    text: modelData.label !== undefined ? String(modelData.label) : ""
                    onClicked: card.pick(index)
                }
            }
        }
        Item {
            width: 1
            height: 4 - body.spacing
            visible: card.replies
        }
        Column {
            objectName: "replyArea"
            visible: card.replies
            width: body.width
            spacing: 6
            Repeater {
                model: card.chat.filter(line => line.role !== "done")
                Item {
                    required property var modelData
                    readonly property bool mine: modelData.role === "user"
                    width: body.width
                    height: line.implicitHeight
                    Text {
                        id: line
                        width: parent.width
                        text: parent.mine ? "You: " + modelData.text : String(modelData.text)
                        font: parent.mine ? Type.caption : Type.small
                        color: parent.mine ? Colors.inkDim : Colors.ink
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }
                    DemoGlow {
                        anchors.fill: parent
                        worker: parent.mine ? "" : (modelData.viaModel ? "agent" : "code")
                        radius: 8
                    }
                }
            }
            Item {
                objectName: "replyLine"
                width: body.width
                height: 28
                RoundedBox {
                    anchors.fill: parent
                    radius: 8
                    color: Colors.surfaceRaised
                    borderColor: Colors.hairline
                    borderWidth: 1
                }
                TextField {
                    id: replyField
                    objectName: "replyField"
                    x: 8
                    width: parent.width - 16 - 6 - 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.draft
                    placeholderText: "Or tell Vessik in your own words, or ask why"
                    placeholderTextColor: Colors.inkDim
                    font: Type.caption
                    color: Colors.ink
                    padding: 0
                    background: Item {}
                    selectByMouse: true
                    Accessible.name: "Reply"
                    onTextEdited: card.draft = text
                    onAccepted: card.send()
                }
                MiniSpinner {
                    objectName: "thinking"
                    visible: card.thinking
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                }
                AbstractButton {
                    id: sendButton
                    objectName: "send"
                    visible: !card.thinking
                    enabled: PlanRules.sendEnabled(card.draft, card.hasSuggestion)
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: 16
                    implicitHeight: 16
                    focusPolicy: Qt.StrongFocus
                    Accessible.role: Accessible.Button
                    Accessible.name: "Send"
                    onClicked: card.send()
                    background: Item {}
                    contentItem: Symbol {
                        objectName: "sendSymbol"
                        name: "arrow.up.circle.fill"
                        size: 16
                        color: card.draft.length > 0 || card.hasSuggestion ? Colors.brassInk
                                                                           : Colors.lineStrong
                    }
                }
            }
        }
    }
}
