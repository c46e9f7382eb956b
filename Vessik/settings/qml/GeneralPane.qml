import QtQuick
import Vessik.Look

// How the app starts, sounds and is set up again. The login status is read when the pane is
// made and after each flip, so the switch shows what the system did.
Column {
    id: pane
    property QtObject settings
    signal replaySetup()

    property string loginStatus: settings.loginStatus()
    property bool loginFailed: false
    property bool bellOff: { settings.revision; return settings.bellOff() }

    spacing: 28

    PaneHeader {
        width: pane.width
        title: "General"
        subtitle: "How Vessik starts, how he sounds, and how to set him up again."
    }
    SettingsRow {
        width: pane.width
        symbol: "power"
        title: "Open at login"
        detail: pane.settings.loginText(pane.loginStatus, pane.loginFailed)
        SettingsSwitch {
            objectName: "loginSwitch"
            text: "Open at login"
            checked: pane.loginStatus === "enabled"
            onToggled: {
                const result = pane.settings.flipLogin(checked)
                pane.loginFailed = result.failed
                pane.loginStatus = result.status
                checked = Qt.binding(function () { return pane.loginStatus === "enabled" })
            }
        }
    }
    SettingsRow {
        width: pane.width
        symbol: "bell"
        title: "Sounds"
        detail: "The stamp when a verdict lands; ding when a card is clear to format, ding ding when Vessik carried new clips."
        SettingsSwitch {
            objectName: "soundsSwitch"
            text: "Sounds"
            checked: !pane.bellOff
            onToggled: {
                pane.settings.flipSounds(checked)
                checked = Qt.binding(function () { return !pane.bellOff })
            }
        }
    }
    SettingsRow {
        width: pane.width
        symbol: "text.book.closed"
        title: "Library notes"
        detail: "After each copy, Vessik looks inside every photo and clip on this computer and saves a Vessik Notes folder on your drives, so you or an AI can find a file by what's in it. Nothing is uploaded."
        SettingsSwitch {
            objectName: "notesSwitch"
            text: "Library notes"
            checked: pane.settings.store.libraryNotes
            onToggled: {
                pane.settings.store.libraryNotes = checked
                checked = Qt.binding(function () { return pane.settings.store.libraryNotes })
            }
        }
    }
    SettingsRow {
        width: pane.width
        symbol: "sparkles"
        title: "Show code and agent"
        detail: "For demos. Cyan glows where Vessik's own code works, magenta where the agent does, with a feed of each step along the window's foot."
        SettingsSwitch {
            objectName: "traceSwitch"
            text: "Show code and agent"
            checked: Trace.isOn
            onToggled: {
                Trace.isOn = checked
                checked = Qt.binding(function () { return Trace.isOn })
            }
        }
    }
    SettingsRow {
        width: pane.width
        symbol: "arrow.counterclockwise"
        title: "Replay setup"
        detail: "Walk through setup again. Your cameras, copies and runs stay."
        GhostButton {
            objectName: "replayButton"
            small: true
            text: "Replay"
            onClicked: pane.replaySetup()
        }
    }
}
