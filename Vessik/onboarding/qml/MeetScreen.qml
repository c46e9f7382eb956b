import QtQuick
import Vessik.Look

// The last step: "Open Vessik" (or Return) ends the flow.
Column {
    id: screen
    property var model
    width: parent ? parent.width : 520
    spacing: 22
    PrimaryButton {
        objectName: "openVessik"
        text: "Open Vessik"
        onClicked: screen.model.finish()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: screen.model.finish()
    }
}
