import QtQuick
import QtQuick.Templates as T
import Vessik.Look

// A plain button that reads as a link: its title at 12 semibold in brass ink.
T.Button {
    id: control
    implicitWidth: implicitContentWidth
    implicitHeight: implicitContentHeight + 4
    padding: 0
    opacity: down ? 0.7 : 1
    Accessible.role: Accessible.Button
    Accessible.name: text

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font.family: Type.caption.family
        font.pixelSize: 12
        font.weight: Font.DemiBold
        font.underline: control.visualFocus
        color: Colors.brassInk
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }
}
