import QtQuick
import Vessik.Look

// A step's opening sentence in the dim colour, with 7 points between lines; wraps, never cut.
Text {
    textFormat: Text.PlainText
    property real lineSpacing: 7
    width: parent ? parent.width : implicitWidth
    font: Type.lead
    color: Colors.inkDim
    wrapMode: Text.WordWrap
    lineHeightMode: Text.FixedHeight
    lineHeight: fontMetrics.height + lineSpacing
    FontMetrics {
        id: fontMetrics
        font: Type.lead
    }
}
