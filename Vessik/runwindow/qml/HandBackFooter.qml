import QtQuick
import QtQuick.Controls
import Vessik.Look
import Vessik.RunWindow
import Vessik.Sharing

// The Hand back column's footer after the run: the primary action (and the next step once the
// card is let go), the Share and More menus, at most one suggestion, and the credit line under
// them. In a row flush left on a clear run with room, else centred, wrapping onto as many lines
// as the width needs (never one per line while they fit side by side, which would take the
// column's room from the claim ticket). Return presses the one default button, unless a text
// field has the focus.
Item {
    id: footer
    property var desk: null
    readonly property var run: desk ? desk.run : null
    readonly property var facts: run ? {
        "summary": run.summary,
        "phoneName": run.phoneName,
        "card": run.card,
        "ejected": run.ejected,
        "catchingUp": run.catchingUp,
        "nextCard": run.nextCard,
        "ticketImages": run.ticketImages,
        "shareRunVideo": run.shareRunVideo,
        "shareVessikOffered": run.shareVessikOffered,
        "cameraNameSuggestion": run.cameraNameSuggestion,
        "cameraNameAnswered": run.cameraNameAnswered,
        "camera": run.camera,
        "handBackAdvice": run.handBackAdvice,
        "escalationAdvice": run.escalationAdvice,
        "rulesTip": run.rulesTip,
        "handBackNotes": run.handBackNotes,
        "parityFillLine": run.parityFillLine
    } : ({})
    readonly property var actions: HandBackRules.footer(facts)
    readonly property bool stacked: !(desk && desk.endedClear && !!run && !run.ejected
                                      && width >= 560)
    readonly property var defaultButton: {
        const buttons = actions.primary || []
        for (const b of buttons)
            if (b.isDefault)
                return b
        return null
    }
    // The group's views in order: primary buttons, Share, More, the suggestion.
    readonly property var slots: {
        const list = []
        for (const b of (actions.primary || []))
            list.push({ "kind": "button", "button": b })
        if ((actions.share || []).length > 0)
            list.push({ "kind": "share" })
        if ((actions.more || []).length > 0)
            list.push({ "kind": "more" })
        if (actions.suggestion)
            list.push({ "kind": "suggestion" })
        return list
    }

    function act(action) {
        if (!run || action === "")
            return
        if (action === "renameCamera")
            run.renameCamera(String(run.cameraNameSuggestion))
        else if (action === "shareTicket")
            ticketPicker.request += 1
        else if (action === "shareVideo")
            videoPicker.request += 1
        else
            run[action]()
    }

    implicitHeight: 12 + group.height + (credit.visible ? 8 + credit.implicitHeight : 0)

    Component {
        id: slotView
        Item {
            id: slot
            required property var modelData
            implicitWidth: loader.implicitWidth
            implicitHeight: loader.implicitHeight
            width: Math.min(implicitWidth, footer.width)
            height: implicitHeight
            Loader {
                id: loader
                sourceComponent: slot.modelData.kind === "button" ? actionButton
                               : slot.modelData.kind === "share" ? shareMenu
                               : slot.modelData.kind === "more" ? moreMenu : suggestion
                onLoaded: {
                    if (slot.modelData.kind === "button")
                        item.button = slot.modelData.button
                }
            }
        }
    }
    Component {
        id: actionButton
        StyledButton {
            property var button: ({})
            buttonStyle: button.style === "ghost" || button.style === "smallGhost" ? "ghost"
                                                                                    : "primary"
            small: button.style === "smallGhost"
            text: button.title || ""
            enabled: button.enabled !== false
            focusPolicy: Qt.StrongFocus
            leftPadding: button.symbol ? 38 : (small ? 14 : 20)
            VessikToolTip {
                visible: !!parent.button.help && parent.hovered
                text: parent.button.help || ""
            }
            onClicked: footer.act(button.action)
            Symbol {
                visible: !!parent.button.symbol
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 15
                height: 15
                name: parent.button.symbol || ""
                size: 13
                color: parent.buttonStyle === "primary" ? Colors.onBrass : Colors.ink
                Accessible.ignored: true
            }
        }
    }
    Component {
        id: shareMenu
        PopoverMenuButton {
            objectName: "shareMenu"
            label: "Share"
            symbol: "square.and.arrow.up"
            items: footer.actions.share || []
            onChosen: action => footer.act(action)
        }
    }
    Component {
        id: moreMenu
        PopoverMenuButton {
            objectName: "moreMenu"
            symbol: "ellipsis"
            accessibility: "More"
            help: footer.actions.moreHelp || ""
            items: footer.actions.more || []
            onChosen: action => footer.act(action)
        }
    }
    Component {
        id: suggestion
        Row {
            id: suggestionRow
            readonly property var line: footer.actions.suggestion
            spacing: 8
            Item {
                width: suggestionButton.width
                height: suggestionButton.height
                Loader {
                    id: suggestionButton
                    sourceComponent: actionButton
                    onLoaded: item.button = Qt.binding(() => suggestionRow.line
                                                       ? suggestionRow.line.button : ({}))
                }
                DemoGlow {
                    anchors.fill: parent
                    worker: suggestionRow.line && suggestionRow.line.glows ? "agent" : ""
                    live: false
                    radius: 8
                }
            }
            AbstractButton {
                id: linkButton
                readonly property var link: suggestionRow.line ? suggestionRow.line.link : null
                visible: link !== null && link !== undefined
                anchors.verticalCenter: parent.verticalCenter
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Button
                Accessible.name: visible ? link.title : ""
                onClicked: footer.act(link.action)
                contentItem: Text {
                    text: linkButton.visible ? linkButton.link.title : ""
                    textFormat: Text.PlainText
                    font: Type.smallStrong
                    color: Colors.brassInk
                }
                background: Item {}
            }
        }
    }

    Item {
        id: group
        y: 12
        width: footer.width
        height: flow.implicitHeight
        CenteredFlow {
            id: flow
            objectName: "footerFlow"
            width: footer.width
            spacing: 8
            leading: !footer.stacked
            Repeater {
                model: footer.slots
                delegate: slotView
            }
        }
    }
    Text {
        id: credit
        objectName: "creditLine"
        visible: footer.actions.credit !== null && footer.actions.credit !== undefined
        y: group.y + group.height + 8
        width: footer.width
        horizontalAlignment: footer.stacked ? Text.AlignHCenter : Text.AlignLeft
        text: visible ? String(footer.actions.credit) : ""
        font: Type.caption
        color: Colors.inkDim
        textFormat: Text.PlainText
    }

    // The share menus of the ticket's pictures and of the run's clip, opening under the buttons.
    SharePicker {
        id: ticketPicker
        objectName: "ticketSharePicker"
        x: 0
        y: group.y
        width: group.width
        height: group.height
        items: footer.run ? footer.run.ticketImages : []
    }
    SharePicker {
        id: videoPicker
        objectName: "videoSharePicker"
        x: 0
        y: group.y
        width: group.width
        height: group.height
        items: footer.run && footer.run.shareRunVideo ? [footer.run.shareRunVideo] : []
    }

    // Return is the default button's, never a text field's (the bubble's field asks).
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: footer.defaultButton !== null && footer.visible
        onActivated: footer.act(footer.defaultButton.action)
    }
}
