import QtQuick
import Vessik.Look

// An upper-case heading in the mono tag type, spaced.
Text {
    property string heading
    text: heading.toUpperCase()
    textFormat: Text.PlainText
    font.family: Type.monoTag.family
    font.pixelSize: 10
    font.weight: Type.monoTag.weight
    font.letterSpacing: 1.9
    color: Colors.inkDim
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
