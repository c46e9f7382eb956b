import QtQuick
import Vessik.Look

// The last step: the mascot's name in the title, one line of promise, and "Open Vessik" (or
// Return), which ends the flow.
Column {
    id: screen
    property var model
    width: parent ? parent.width : 520
    spacing: 22

    Eyebrow { text: "READY" }
    // At full size when two lines hold it; else it shrinks, down to 60 %, into two lines' height.
    Text {
        id: measure
        visible: false
        width: parent.width
        text: title.text
        textFormat: Text.PlainText
        font: title.font
        wrapMode: Text.WordWrap
    }
    Text {
        id: title
        objectName: "meetTitle"
        readonly property bool fitsFull: measure.lineCount <= 2 && measure.contentWidth <= width + 0.5
        width: parent.width
        height: fitsFull ? implicitHeight : 2 * fullLine.height
        text: "Meet " + screen.model.displayName + "."
        textFormat: Text.PlainText
        font: Type.font("InstrumentSerif-Regular", 68, -0.34)
        color: Colors.ink
        wrapMode: fitsFull ? Text.WordWrap : Text.WrapAtWordBoundaryOrAnywhere
        maximumLineCount: 2
        fontSizeMode: fitsFull ? Text.FixedSize : Text.Fit
        minimumPixelSize: Math.round(68 * 0.6)
        elide: Text.ElideRight
        FontMetrics {
            id: fullLine
            font: title.font
        }
    }
    Lead {
        lineSpacing: 8
        color: Colors.ink
        text: "Plug in a card or iPhone and I'll take it from here. I never delete anything."
    }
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
