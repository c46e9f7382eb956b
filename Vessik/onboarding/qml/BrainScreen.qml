import QtQuick
import QtQuick.Layouts
import Vessik.Look
import Vessik.Onboarding

// The brain step: one model card whose status and control follow the model set-up's state, with
// the download's progress while one runs; the API-key card (no control); and the simple rules.
// It checks the set-up when first shown and each time the app becomes active.
Column {
    id: screen
    property var model
    readonly property var brain: model.brain
    readonly property var brainState: brain.state
    readonly property string control: StepWords.brainControl(brainState)
    readonly property var progress: StepWords.brainProgress(brainState)
    width: parent ? parent.width : 520
    spacing: 18

    Component.onCompleted: brain.check()
    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive) screen.brain.check()
        }
    }

    Eyebrow { text: "STEP 2 OF 4" }
    StepTitle { text: "Give him a brain." }
    Lead {
        text: "A small model that runs on this computer. It names shoots, spots gaps, and explains problems in plain words. Checking every file decides Clear to format, never the model."
    }

    Item {
        objectName: "modelCard"
        width: parent.width
        height: cardColumn.implicitHeight + 36
        RoundedBox {
            anchors.fill: parent
            radius: 12
            color: Colors.surface
            borderColor: Colors.hairline
            borderWidth: 1
        }
        Column {
            id: cardColumn
            x: 18
            y: 18
            width: parent.width - 36
            spacing: 14
            RowLayout {
                width: parent.width
                spacing: 14
                IconTile { symbol: "cpu" }
                Column {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        width: parent.width
                        text: "On-device model"
                        font: Type.bodyStrong
                        color: Colors.ink
                    }
                    Text {
                        width: parent.width
                        text: StepWords.brainStatus(screen.brainState)
                        textFormat: Text.PlainText
                        font: Type.small
                        color: Colors.inkDim
                        wrapMode: Text.WordWrap
                    }
                }
                MiniSpinner {
                    visible: screen.control === "spinner"
                }
                StatusBadge {
                    visible: screen.control === "ready"
                    status: "ok"
                    text: "Ready"
                }
                PrimaryButton {
                    visible: screen.control === "download" || screen.control === "getOllama"
                             || screen.control === "openOllama"
                    small: true
                    text: screen.control === "download" ? "Download"
                        : screen.control === "getOllama" ? "Get Ollama" : "Open Ollama"
                    onClicked: {
                        if (screen.control === "download") screen.brain.startDownload()
                        else if (screen.control === "getOllama") StepWords.openDownloadPage()
                        else screen.brain.openOllama()
                    }
                }
            }
            Column {
                objectName: "downloadProgress"
                visible: screen.progress.shown
                width: parent.width
                spacing: 8
                Item {
                    width: parent.width
                    height: 4
                    Rectangle {
                        anchors.fill: parent
                        radius: 2
                        color: Colors.surfaceRaised
                    }
                    Rectangle {
                        width: parent.width * screen.progress.fraction
                        height: 4
                        radius: 2
                        color: Colors.brass
                    }
                }
                Text {
                    text: screen.progress.line
                    textFormat: Text.PlainText
                    font: Type.font("JetBrainsMono-Regular", 11)
                    color: Colors.inkDim
                }
            }
        }
    }

    Item {
        objectName: "apiKeyCard"
        width: parent.width
        height: keyRow.implicitHeight + 32
        RoundedBox {
            anchors.fill: parent
            radius: 12
            color: "transparent"
            borderColor: Colors.lineStrong
            borderWidth: 1
            dashOn: 4
            dashOff: 3
        }
        RowLayout {
            id: keyRow
            x: 18
            y: 16
            width: parent.width - 36
            spacing: 14
            Column {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    text: "Your own API key"
                    font: Type.bodyStrong
                    color: Colors.ink
                }
                Text {
                    width: parent.width
                    text: "Counts and dates only. Your footage never leaves this computer."
                    font: Type.small
                    color: Colors.inkDim
                    wrapMode: Text.WordWrap
                }
            }
            Text {
                text: "COMING SOON"
                font: Type.font("JetBrainsMono-SemiBold", 10, 1.4)
                color: Colors.inkDim
            }
        }
    }

    QuietButton {
        text: "Use simple rules for now"
        onClicked: screen.model.useRules()
    }
}
