import QtQuick
import Vessik.Look

// A camera's name prefix: a small field and the camera's name on an inset chip. Each edit hands
// the text to the Tidier, which keeps the first six characters.
RoundedBox {
    id: chip
    property var tidier
    property string camera
    property string prefix
    radius: 6
    color: Colors.surfaceRaised
    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 8

    Row {
        id: row
        x: 8
        y: 4
        spacing: 6
        TextInput {
            id: field
            objectName: "prefix " + chip.camera
            anchors.verticalCenter: parent.verticalCenter
            width: 64
            text: chip.prefix
            clip: true
            font.family: "JetBrainsMono-Regular"
            font.pixelSize: 11
            color: Colors.ink
            selectionColor: Colors.brass
            activeFocusOnTab: true
            Accessible.role: Accessible.EditableText
            Accessible.name: "Prefix for " + chip.camera
            onTextEdited: chip.tidier.setPrefix(chip.camera, text)
            // Once the edit ends the field shows what was kept.
            onEditingFinished: text = Qt.binding(() => chip.prefix)
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.bottom
                height: 1
                color: field.activeFocus ? Colors.brass : "transparent"
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.camera
            textFormat: Text.PlainText
            elide: Text.ElideRight
            width: Math.min(implicitWidth, 180)
            font: Type.caption
            color: Colors.inkDim
        }
    }
}
