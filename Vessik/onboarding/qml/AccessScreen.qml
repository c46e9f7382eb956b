import QtQuick
import Vessik.Look

// The access step: cards and drives, notifications, and why the iPhone needs nothing here. Each
// time it shows it takes the notification state the desktop reports now.
Column {
    id: screen
    property var model
    width: parent ? parent.width : 520
    spacing: 18

    Component.onCompleted: screen.model.lookAtNotifications()

    Eyebrow { text: "STEP 1 OF 4" }
    StepTitle { text: "Two keys to the building." }
    Lead { text: "The system asks once. Here's exactly why." }
    Column {
        width: parent.width
        InfoRow {
            symbol: "sdcard"
            title: "Cards and drives"
            detail: "To read your cards and write to your drives. Cards stay read-only."
            trailing: AllowButton {
                objectName: "allowVolumes"
                accessState: screen.model.volumeAccess
                primary: true
                onActivated: screen.model.allowVolumes()
            }
        }
        InfoRow {
            symbol: "bell"
            title: "Notifications"
            detail: "So you hear the ding while Vessik works in the background. Optional."
            trailing: AllowButton {
                objectName: "allowNotifications"
                accessState: screen.model.notifications
                primary: false
                onActivated: screen.model.allowNotifications()
            }
        }
        InfoRow {
            symbol: "iphone"
            title: "iPhone"
            detail: "Nothing to allow now. When you plug one in, unlock it and tap Trust."
            last: true
        }
    }
}
