import QtQuick
import Vessik.Look

// A screen still to come: its name, in the column it will fill.
Text {
    property string name
    objectName: name
    text: name
    font: Type.body
    color: Colors.inkDim
    Accessible.role: Accessible.StaticText
    Accessible.name: name
}
