import QtQuick
import Vessik.Look

// A column's caption: the system font at 13 in the dim ink.
Text {
    textFormat: Text.PlainText
    width: parent ? parent.width : implicitWidth
    wrapMode: Text.Wrap
    font: Type.small
    color: Colors.inkDim
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
