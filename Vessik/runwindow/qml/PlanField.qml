import QtQuick
import QtQuick.Controls
import Vessik.Look

// A framed text field whose text belongs to its caller: `text` shows the caller's value and
// every edit is handed back by `edited`; when the caller keeps another value (a prefix cut to
// six letters) the field shows that one.
Item {
    id: field
    property string label: ""
    property string text: ""
    property bool mono: false
    readonly property alias input: input
    signal edited(string value)

    implicitWidth: 200
    implicitHeight: 36

    RoundedBox {
        anchors.fill: parent
        radius: 8
        color: Colors.canvas
        borderColor: input.activeFocus ? Colors.brass : Colors.lineStrong
        borderWidth: 1
    }
    TextField {
        id: input
        x: 10
        width: Math.max(0, field.width - 20)
        anchors.verticalCenter: parent.verticalCenter
        text: field.text
        placeholderText: field.label
        placeholderTextColor: Colors.inkDim
        font: field.mono ? Type.font("JetBrainsMono-Regular", 12) : Type.smallStrong
        color: Colors.ink
        padding: 0
        background: Item {}
        selectByMouse: true
        Accessible.name: field.label
        onTextEdited: {
            field.edited(text)
            if (text !== field.text)
                text = Qt.binding(() => field.text)
        }
    }
}
