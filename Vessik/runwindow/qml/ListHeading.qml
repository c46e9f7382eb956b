import QtQuick
import Vessik.Look

// A small heading over a list of a change panel, shown as written (callers write capitals).
Text {
    property real availableWidth: parent ? parent.width : implicitWidth
    width: availableWidth
    topPadding: 6
    leftPadding: 8
    font: Type.font("JetBrainsMono-SemiBold", 10, 1.9)
    color: Colors.inkDim
    elide: Text.ElideRight
    textFormat: Text.PlainText
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
