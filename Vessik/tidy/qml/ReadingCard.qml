import QtQuick
import Vessik.Look

// The scan under way: its phase and count, a brass bar (moving until the total is known), Stop.
RoundedBox {
    id: card
    property var tidier
    property var phase: ({})
    objectName: "readingCard"
    radius: 8
    color: Colors.surfaceRaised
    implicitHeight: stack.implicitHeight + 24

    Column {
        id: stack
        x: 12
        y: 12
        width: card.width - 24
        spacing: 6
        Item {
            width: parent.width
            height: name.implicitHeight
            Accessible.role: Accessible.StaticText
            Accessible.name: (card.phase.name || "") + ", " + (card.phase.count || "")
            Text {
                id: name
                text: card.phase.name || ""
                textFormat: Text.PlainText
                font: Type.caption
                color: Colors.ink
                Accessible.ignored: true
            }
            Text {
                anchors.right: parent.right
                text: card.phase.count || ""
                textFormat: Text.PlainText
                font.family: Type.caption.family
                font.pixelSize: Type.caption.pixelSize
                color: Colors.inkDim
                Accessible.ignored: true
            }
        }
        Item {
            id: bar
            objectName: card.phase.determinate ? "determinateBar" : "indeterminateBar"
            width: parent.width
            height: 4
            Rectangle { anchors.fill: parent; radius: 2; color: Colors.hairline }
            Rectangle {
                radius: 2
                height: parent.height
                color: Colors.brass
                width: card.phase.determinate
                       ? parent.width * Math.min(1, card.phase.done / Math.max(1, card.phase.total))
                       : parent.width / 4
                x: card.phase.determinate ? 0 : sweep.value * (parent.width - width)
            }
            NumberAnimation {
                id: sweep
                property real value: 0
                target: sweep
                property: "value"
                from: 0
                to: 1
                duration: 1200
                loops: Animation.Infinite
                running: !card.phase.determinate && !ReduceMotion.on && card.visible
            }
        }
        Item { width: 1; height: 0 }
        StyledButton {
            objectName: "stop"
            buttonStyle: "ghost"
            small: true
            text: "Stop"
            onClicked: card.tidier.stop()
        }
    }
}
