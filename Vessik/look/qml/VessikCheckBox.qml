import QtQuick
import Vessik.Look
import QtQuick.Templates as T

// The kit's check box: a 16-point rounded square, brass with a tick when checked, and its label
// in `ink` beside it. Disabled, the whole box and label draw at 0.4 opacity.
T.CheckBox {
    id: box
    font: Type.caption
    spacing: 8
    padding: 0
    hoverEnabled: true
    opacity: enabled ? (down ? 0.85 : 1) : 0.4
    implicitWidth: implicitIndicatorWidth + (text.length > 0 ? spacing + implicitContentWidth : 0)
                   + leftPadding + rightPadding
    implicitHeight: Math.max(implicitIndicatorHeight, implicitContentHeight) + topPadding
                    + bottomPadding
    Accessible.role: Accessible.CheckBox
    Accessible.name: text

    EasedColor {
        id: fill
        target: box.checked ? (box.hovered ? Colors.brassBright : Colors.brass)
                            : (box.hovered ? Colors.surfaceHover : Colors.surfaceRaised)
    }

    indicator: RoundedBox {
        implicitWidth: 16
        implicitHeight: 16
        x: box.leftPadding
        y: box.topPadding + (box.availableHeight - height) / 2
        radius: 4
        color: fill.value
        borderColor: box.checked ? "transparent" : box.visualFocus ? Colors.brass : Colors.lineStrong
        borderWidth: 1
        Symbol {
            anchors.centerIn: parent
            visible: box.checked
            name: "checkmark"
            size: 10
            weight: Font.Bold
            color: Colors.onBrass
            Accessible.ignored: true
        }
    }

    contentItem: Text {
        leftPadding: box.indicator.width + box.spacing
        text: box.text
        textFormat: Text.PlainText
        font: box.font
        color: Colors.ink
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }
}
