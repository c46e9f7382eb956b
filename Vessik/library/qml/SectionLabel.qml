import QtQuick
import Vessik.Look

// A section label of the sidebar, upper-cased.
Text {
    textFormat: Text.PlainText
    leftPadding: 8
    rightPadding: 8
    topPadding: 16
    bottomPadding: 4
    font: Type.font("JetBrainsMono-SemiBold", 10, 1.9)
    // Upper-cased when drawn.
    Component.onCompleted: font.capitalization = Font.AllUppercase
    color: Colors.inkDim
}
