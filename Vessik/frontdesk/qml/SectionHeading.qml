import QtQuick
import Vessik.Look

// A small upper-case heading in the mono face ("COPIES GO TO").
Text {
    property string heading: ""
    text: heading.toUpperCase()
    textFormat: Text.PlainText
    font: Type.font("JetBrainsMono-SemiBold", 10, 1.9)
    color: Colors.inkDim
    Accessible.role: Accessible.Heading
    Accessible.name: heading
}
