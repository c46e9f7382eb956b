import QtQuick
import QtQuick.Controls

// One menu command from the app's command list, by id.
Action {
    property string commandId
    readonly property var command: {
        for (const c of commands.list) {
            if (c.id === commandId)
                return c
        }
        return ({ title: "", shortcut: "", enabled: false })
    }
    text: command.title
    shortcut: command.shortcut
    enabled: command.enabled
    onTriggered: commands.trigger(commandId)
}
