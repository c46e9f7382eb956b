import QtQuick
import Vessik.Look

// A line of small print under a list, wrapping as it needs.
Text {
    width: parent ? parent.width : implicitWidth
    topPadding: 4
    leftPadding: 8
    rightPadding: 8
    font: Type.caption
    color: Colors.inkDim
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
