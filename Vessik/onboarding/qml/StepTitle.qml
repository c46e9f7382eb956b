import QtQuick
import Vessik.Look

// A step's serif title; wraps to as many lines as it needs.
Text {
    textFormat: Text.PlainText
    width: parent ? parent.width : implicitWidth
    font: Type.display
    color: Colors.ink
    wrapMode: Text.WordWrap
}
