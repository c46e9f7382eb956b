import QtQuick
import Vessik.Look

// A step shown only by its heading until its own screen lands.
Column {
    property string eyebrow
    property string title
    property string lead
    width: parent ? parent.width : 520
    spacing: 18
    Eyebrow { text: parent.eyebrow }
    StepTitle { text: parent.title }
    Lead { text: parent.lead }
}
