import QtQuick
import Vessik.Look

// A small tracked mono label over a step's title, in the accent colour.
Text {
    textFormat: Text.PlainText
    font: Type.font("JetBrainsMono-SemiBold", 10, 1.9)
    color: Colors.brassInk
}
