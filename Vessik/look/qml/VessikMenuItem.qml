import QtQuick
import Vessik.Look
import QtQuick.Templates as T

// A row of VessikMenu: its title in `ink` on a fill that eases to `surfaceHover` under the
// pointer or the keyboard. Disabled, the row draws at 0.4 opacity.
T.MenuItem {
    id: item
    font: Type.small
    padding: 0
    leftPadding: 10
    rightPadding: 10
    hoverEnabled: true
    implicitWidth: Math.max(180, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 30
    width: parent ? parent.width : implicitWidth
    opacity: enabled ? 1 : 0.4
    Accessible.role: Accessible.MenuItem
    Accessible.name: text

    EasedColor {
        id: fill
        target: item.highlighted || item.hovered ? Colors.surfaceHover : Colors.surface
    }

    contentItem: Text {
        text: item.text
        textFormat: Text.PlainText
        font: item.font
        color: Colors.ink
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }

    background: RoundedBox {
        radius: 6
        color: fill.value
    }
}
