import QtQuick
import Vessik.Look

// Tells the user the sheet may close while the work goes on.
Item {
    implicitHeight: line.implicitHeight + 16
    RoundedBox {
        anchors.fill: parent
        radius: 8
        color: Colors.surfaceRaised
    }
    IconLine {
        id: line
        x: 8
        y: 8
        width: parent.width - 16
        symbol: "bell"
        text: "You can close this and keep working. I'll let you know when it's done, and what I've read is saved as I go."
        color: Colors.ink
    }
}
