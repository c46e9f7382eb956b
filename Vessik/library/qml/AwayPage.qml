import QtQuick
import Vessik.Look

// The page of a sorted folder that cannot be reached: why, and a way to forget it.
MessageBlock {
    id: page
    property var screen

    symbol: screen.message.symbol || ""
    title: screen.message.title || ""
    body: screen.message.body || ""
    GhostButton {
        small: true
        text: "Forget this sort"
        onClicked: page.screen.forgetShown()
    }
}
