import QtQuick
import QtQuick.Layouts
import Vessik.Look

// The first-run flow's frame: progress and "Skip setup" along the top, the stage on the left, the
// step's screen with Back and the forward control on the right, and the toast over the bottom.
// It changes the model only by moving between steps.
Item {
    id: view
    objectName: "onboardingView"
    property var model
    readonly property int index: model ? model.stepIndex : 0
    readonly property bool middle: index >= 1 && index <= 4
    readonly property bool blocked: model !== null && model !== undefined
                                    && model.step === "access" && model.volumeAccess === "unknown"
    readonly property bool reduceMotion: ReduceMotion.on

    // The incoming screen's reveal, timed by the kit's clock.
    // The first screen shows settled; later ones arrive with the step change's motion.
    property real shownAt: -1000
    readonly property real reveal: Motions.progress(reduceMotion ? "instant" : "settle",
                                                    Clock.now - shownAt)
    property bool shown: false
    Component.onCompleted: {
        shown = true
        toastText = model.toast
    }
    onIndexChanged: if (shown) shownAt = Clock.now

    function forward() { model.goIndex(index + 1) }
    function back() { model.goIndex(index - 1) }

    Rectangle {
        anchors.fill: parent
        color: Colors.canvas
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            id: topBar
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            Row {
                objectName: "setupProgress"
                anchors.centerIn: parent
                width: 260
                spacing: 6
                visible: view.middle
                Accessible.role: Accessible.ProgressBar
                Accessible.name: "Setup progress"
                Accessible.description: "Step " + view.index + " of 4"
                Repeater {
                    model: 4
                    Rectangle {
                        required property int index
                        width: (260 - 3 * 6) / 4
                        height: 3
                        radius: 1.5
                        color: index + 1 <= view.index ? Colors.brass : Colors.lineStrong
                        Accessible.ignored: true
                    }
                }
            }
            QuietButton {
                objectName: "skipSetup"
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                visible: view.model.step !== "meet"
                text: "Skip setup"
                onClicked: view.model.skip()
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 40
            Layout.rightMargin: 40
            Layout.bottomMargin: 40
            Row {
                id: mainRow
                anchors.centerIn: parent
                spacing: 72
                OnboardingStage {
                    anchors.verticalCenter: parent.verticalCenter
                    model: view.model
                }
                Column {
                    id: stepColumn
                    anchors.verticalCenter: parent.verticalCenter
                    width: 520
                    Item {
                        width: parent.width
                        height: screenLoader.item ? screenLoader.item.implicitHeight
                                                    || screenLoader.item.height : 0
                        Loader {
                            id: screenLoader
                            objectName: "stepScreen"
                            width: parent.width
                            y: 16 * (1 - view.reveal)
                            opacity: view.reveal
                            sourceComponent: {
                                switch (view.model.step) {
                                case "welcome": return welcomeScreen
                                case "access": return accessScreen
                                case "brain": return brainScreen
                                case "cameras": return camerasScreen
                                case "suitUp": return suitUpScreen
                                default: return meetScreen
                                }
                            }
                        }
                    }
                    Item {
                        width: parent.width
                        height: 28
                        visible: view.middle
                    }
                    RowLayout {
                        width: parent.width
                        visible: view.middle
                        GhostButton {
                            objectName: "backButton"
                            text: "Back"
                            onClicked: view.back()
                        }
                        Item { Layout.fillWidth: true }
                        Text {
                            visible: view.blocked
                            text: "Allow cards and drives first"
                            font: Type.caption
                            color: Colors.inkDim
                        }
                        StyledButton {
                            objectName: "forwardButton"
                            buttonStyle: view.blocked ? "ghost" : "primary"
                            text: view.model.forwardTitle
                            onClicked: view.forward()
                        }
                    }
                }
            }
        }
    }

    Shortcut {
        sequence: "Ctrl+["
        enabled: view.middle
        onActivated: view.back()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: view.middle && !view.blocked
        onActivated: view.forward()
    }

    // The toast keeps its last text while it fades out.
    // A view made while a toast is up starts with its text.
    property string toastText: ""
    readonly property bool toastShown: model.toast !== ""
    Connections {
        target: view.model
        function onToastChanged() { if (view.model.toast !== "") view.toastText = view.model.toast }
    }
    EasedNumber {
        id: toastEase
        target: view.toastShown ? 1 : 0
        motion: view.reduceMotion ? "instant" : "hoverEase"
    }
    Item {
        objectName: "toast"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 28 - 16 * (1 - toastEase.value)
        width: toastLabel.implicitWidth + 32
        height: toastLabel.implicitHeight + 20
        opacity: toastEase.value
        visible: opacity > 0
        Accessible.role: Accessible.StaticText
        Accessible.name: view.toastText
        SoftShadow {
            x: -margin
            y: -margin
            width: parent.width + 2 * margin
            height: parent.height + 2 * margin
            shadowOpacity: 0.3
            blur: 15
            offsetY: 10
            cornerRadius: 8
        }
        RoundedBox {
            anchors.fill: parent
            radius: 8
            color: Colors.surfaceRaised
        }
        Text {
            id: toastLabel
            anchors.centerIn: parent
            text: view.toastText
            textFormat: Text.PlainText
            font: Type.small
            color: Colors.ink
            Accessible.ignored: true
        }
    }

    Component {
        id: welcomeScreen
        WelcomeScreen { model: view.model }
    }
    Component {
        id: accessScreen
        AccessScreen { model: view.model }
    }
    Component {
        id: brainScreen
        BrainScreen { model: view.model }
    }
    Component {
        id: camerasScreen
        CamerasScreen { model: view.model }
    }
    Component {
        id: suitUpScreen
        SuitUpScreen { model: view.model }
    }
    Component {
        id: meetScreen
        MeetScreen { model: view.model }
    }
}
