import QtQuick
import Vessik.Look
import Vessik.Onboarding

// The assistant's model: the choice cards, the set-up row while no local model is usable, and
// the footer. Looks for a model when shown and each time the app comes to the front.
Column {
    id: pane
    property QtObject settings
    readonly property var cards: { settings.revision; return settings.brainCards() }
    readonly property var setupRow: { settings.revision; return settings.brainSetupRow() }

    spacing: 28
    Component.onCompleted: settings.brain.check()

    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive)
                pane.settings.brain.check()
        }
    }

    PaneHeader {
        width: pane.width
        title: "Brain"
        subtitle: "Suggests names, tags and folders. Never decides whether a card is safe."
    }
    Row {
        id: cardRow
        objectName: "brainCards"
        width: pane.width
        spacing: 12
        Accessible.role: Accessible.Grouping
        Accessible.name: "Brain"
        readonly property real cardWidth: (width - spacing * pane.cards.length) / (pane.cards.length + 1)
        // Every card as tall as the tallest: a title that wraps lengthens the whole row.
        readonly property real cardHeight: {
            let tallest = 0
            for (let i = 0; i < children.length; ++i)
                tallest = Math.max(tallest, children[i].implicitHeight)
            return tallest
        }
        Repeater {
            model: pane.cards
            BrainChoiceCard {
                required property var modelData
                objectName: "brainCard_" + modelData.id
                width: cardRow.cardWidth
                height: cardRow.cardHeight
                title: modelData.title
                detail: modelData.detail
                selected: modelData.selected
                enabled: modelData.enabled
                onChosen: pane.settings.chooseBrain(modelData.id)
            }
        }
        Item {
            id: keyCard
            width: cardRow.cardWidth
            implicitHeight: Math.max(92, keyColumn.implicitHeight + 32)
            height: cardRow.cardHeight
            Accessible.role: Accessible.StaticText
            Accessible.name: "Your own API key, COMING SOON"
            RoundedBox {
                anchors.fill: parent
                radius: 12
                color: "transparent"
                borderColor: Colors.lineStrong
                borderWidth: 1
                dashOn: 4
                dashOff: 3
            }
            Column {
                id: keyColumn
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 6
                Accessible.ignored: true
                Text {
                    width: parent.width
                    text: "Your own API key"
                    font: Type.bodyStrong
                    color: Colors.ink
                    wrapMode: Text.WordWrap
                }
                Text {
                    text: "COMING SOON"
                    font: Type.font("JetBrainsMono-SemiBold", 10, 1.9, Font.Normal)
                    color: Colors.inkDim
                }
            }
        }
    }
    SettingsRow {
        objectName: "brainSetupRow"
        visible: pane.setupRow.control !== undefined
        width: pane.width
        symbol: "cpu"
        title: "Set up the model on this computer"
        detail: pane.setupRow.detail || ""
        PrimaryButton {
            objectName: "brainSetupButton"
            visible: pane.setupRow.control !== "spinner"
            small: true
            text: pane.setupRow.control === "getOllama" ? "Get Ollama"
                : pane.setupRow.control === "openOllama" ? "Open Ollama" : "Download"
            onClicked: {
                if (pane.setupRow.control === "getOllama")
                    StepWords.openDownloadPage()
                else if (pane.setupRow.control === "openOllama")
                    pane.settings.brain.openOllama()
                else
                    pane.settings.brain.startDownload()
            }
        }
        MiniSpinner {
            visible: pane.setupRow.control === "spinner"
        }
    }
    Text {
        width: pane.width
        text: "Works offline. Vessik only talks to a model on this computer, and only about counts, dates and names."
        font: Type.caption
        color: Colors.inkDim
        wrapMode: Text.WordWrap
    }
}
