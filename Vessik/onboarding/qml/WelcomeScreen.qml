import QtQuick
import Vessik.Look

// The first step: who Vessik is, three promises, and the bell that wakes him; once rung, the way
// on. Return presses whichever button shows.
Column {
    id: screen
    property var model
    width: parent ? parent.width : 520
    spacing: 22

    Eyebrow { text: "WELCOME" }
    Text {
        width: parent.width
        text: "Meet Vessik."
        font: Type.font("InstrumentSerif-Regular", 68, -0.34)
        color: Colors.ink
        wrapMode: Text.WordWrap
    }
    Lead {
        lineSpacing: 8
        text: "You shoot. He carries every clip home, checks it, files it, and tells you when the card is safe to format."
    }
    Column {
        width: parent.width
        InfoRow {
            symbol: "externaldrive"
            title: "Copies to the drives you pick"
            detail: "One copy or two. No cloud, no fees."
        }
        InfoRow {
            symbol: "checkmark.shield"
            title: "Checks every single file"
            detail: "Fingerprinted on each drive, so you know it's really there."
        }
        InfoRow {
            symbol: "shippingbox"
            title: "Remembers your cameras"
            detail: "Set it up once. Next time, just plug in."
            last: true
        }
    }
    Row {
        spacing: 12
        PrimaryButton {
            id: ring
            objectName: "ringButton"
            visible: !screen.model.rung
            text: "Ring the bell"
            contentItem: Row {
                spacing: 8
                BellIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 14
                    dome: Colors.onBrass
                    base: Colors.onBrass
                    Accessible.ignored: true
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: ring.text
                    textFormat: Text.PlainText
                    font: ring.font
                    color: Colors.onBrass
                    Accessible.ignored: true
                }
            }
            onClicked: screen.model.ringBell()
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: !screen.model.rung
            text: "He's on a break."
            font: Type.small
            color: Colors.inkDim
        }
        PrimaryButton {
            objectName: "startButton"
            visible: screen.model.rung
            text: "Let's get started"
            onClicked: screen.model.goIndex(screen.model.stepIndex + 1)
        }
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: screen.model.rung ? screen.model.goIndex(screen.model.stepIndex + 1)
                                       : screen.model.ringBell()
    }
}
