import QtQuick
import Vessik.Look

// The carry under way: how many files are done, the bytes and the time left, the bar, the file
// being placed, Pause or Resume and Stop, and what Stop keeps.
Column {
    id: screen
    property var tidier
    readonly property var words: tidier.carryView
    objectName: "CarryScreen"
    spacing: 12

    Row {
        Accessible.role: Accessible.StaticText
        Accessible.name: done.text + ofTotal.text
        Text {
            id: done
            text: screen.words.done || "0"
            textFormat: Text.PlainText
            font.family: Type.bigTitle.family
            font.pixelSize: 34
            font.weight: Font.DemiBold
            color: Colors.ink
            Accessible.ignored: true
        }
        Text {
            id: ofTotal
            anchors.baseline: done.baseline
            text: screen.words.ofTotal || ""
            textFormat: Text.PlainText
            font: Type.body
            color: Colors.inkDim
            Accessible.ignored: true
        }
    }
    Text {
        width: parent.width
        visible: text.length > 0
        text: screen.words.detail || ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Type.small
        color: Colors.inkDim
    }
    Item {
        objectName: "carryBar"
        width: parent.width
        height: 4
        Rectangle { anchors.fill: parent; radius: 2; color: Colors.hairline }
        Rectangle {
            radius: 2
            height: parent.height
            width: parent.width * (screen.words.fraction || 0)
            color: Colors.brass
        }
    }
    Item {
        visible: !!screen.words.file
        width: parent.width
        height: visible ? fileName.implicitHeight : 0
        Accessible.role: Accessible.StaticText
        Accessible.name: fileName.text + ", " + goesTo.text
        Symbol {
            id: tick
            anchors.verticalCenter: parent.verticalCenter
            name: "checkmark"
            size: 11
            width: 12
            height: 12
            color: Colors.okGreen
            Accessible.ignored: true
        }
        Text {
            id: fileName
            x: tick.width + 6
            width: Math.min(implicitWidth, (parent.width - x) / 2)
            text: (screen.words.file || {}).name || ""
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            font.family: "JetBrainsMono-Regular"
            font.pixelSize: 11
            color: Colors.ink
            Accessible.ignored: true
        }
        Text {
            id: goesTo
            x: fileName.x + fileName.width + 6
            width: parent.width - x
            text: "\u2192 " + ((screen.words.file || {}).folder || "")
            textFormat: Text.PlainText
            elide: Text.ElideLeft
            font.family: "JetBrainsMono-Regular"
            font.pixelSize: 11
            color: Colors.inkDim
            Accessible.ignored: true
        }
    }
    Row {
        spacing: 8
        StyledButton {
            objectName: "pause"
            buttonStyle: "ghost"
            small: true
            text: screen.tidier.paused ? "Resume" : "Pause"
            // The title and the action both follow paused at the press.
            onClicked: screen.tidier.paused ? screen.tidier.resume() : screen.tidier.pause()
        }
        StyledButton {
            objectName: "stop"
            buttonStyle: "ghost"
            small: true
            text: "Stop"
            onClicked: screen.tidier.stop()
        }
    }
    Text {
        width: parent.width
        text: "Stop keeps what's done. Tidy again and Vessik picks up where it stopped."
        wrapMode: Text.Wrap
        font: Type.caption
        color: Colors.inkDim
    }
}
