import QtQuick
import Vessik.Look

// What the app can reach: cards and drives. Looks at volume access when shown, each time the
// app comes to the front and on a press; every look that ends sets the state.
Column {
    id: pane
    property QtObject settings
    property string cards: "unknown"
    property bool checking: false
    readonly property string control: settings.privacyControl(cards)

    function check() {
        checking = true
        settings.lookAtVolumes()
    }

    spacing: 28
    Component.onCompleted: check()

    Connections {
        target: pane.settings
        function onVolumesLooked(state) {
            pane.cards = state
            pane.checking = false
        }
    }
    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive)
                pane.check()
        }
    }

    PaneHeader {
        width: pane.width
        title: "Privacy"
        subtitle: "What Vessik can reach on this computer. It works offline and never deletes anything."
    }
    Column {
        width: pane.width
        spacing: 8
        SettingsRow {
            objectName: "cardsRow"
            width: parent.width
            symbol: "sdcard"
            title: "Cards and drives"
            detail: pane.settings.privacyLine(pane.cards, pane.checking)
            PrimaryButton {
                objectName: "allowButton"
                visible: pane.control === "allow"
                text: "Allow"
                enabled: !pane.checking
                onClicked: pane.check()
            }
            StatusBadge {
                visible: pane.control === "allowed"
                status: "ok"
                text: "Allowed"
            }
            PrimaryButton {
                objectName: "openSettingsButton"
                visible: pane.control === "openSettings"
                text: "Open System Settings"
                onClicked: pane.settings.openFilesSettings()
            }
            GhostButton {
                objectName: "checkAgainButton"
                visible: pane.control === "checkAgain"
                text: "Check again"
                enabled: !pane.checking
                onClicked: pane.check()
            }
        }
        Text {
            objectName: "privacyFootnote"
            x: 6
            width: parent.width - 12
            text: pane.settings.privacyFootnote(pane.cards)
            textFormat: Text.PlainText
            font: Type.caption
            color: Colors.inkDim
            wrapMode: Text.WordWrap
        }
    }
}
