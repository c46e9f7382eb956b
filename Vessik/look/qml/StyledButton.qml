import QtQuick
import Vessik.Look
import QtQuick.Templates as T

// A button in one of the kit's three styles: "primary", "ghost" or "quiet". The style sets the
// label's font and colour, padding, height, fill, press dimming and hover easing. A disabled
// button of any style draws at 0.4 opacity and does not light up under the pointer. The ghost
// fill is the raised one, so a ghost button also carries a hairline edge: on a raised card its
// fill alone would vanish and leave bare text.
T.Button {
    id: control
    property string buttonStyle: "primary"
    property bool small: false
    // Follows the pointer; scenes and tests may set it.
    property bool hovering: hovered
    readonly property bool lit: hovering && enabled

    readonly property bool quiet: buttonStyle === "quiet"
    readonly property bool ghost: buttonStyle === "ghost"

    hoverEnabled: !quiet
    font: quiet ? Type.buttonLabelSmall
                : ghost ? (small ? Type.ghostLabelSmall : Type.ghostLabel)
                        : (small ? Type.buttonLabelSmall : Type.buttonLabel)
    leftPadding: quiet ? 0 : small ? 14 : (ghost ? 18 : 20)
    rightPadding: leftPadding
    topPadding: 0
    bottomPadding: 0
    implicitHeight: quiet || small ? 34 : 44
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    opacity: !enabled ? 0.4 : down ? (quiet ? 0.7 : 0.85) : 1

    Accessible.role: Accessible.Button
    Accessible.name: text

    EasedColor {
        id: fill
        target: control.quiet ? "transparent"
                : control.ghost ? (control.lit ? Colors.surfaceHover : Colors.surfaceRaised)
                                : (control.lit ? Colors.brassBright : Colors.brass)
    }

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.quiet ? Colors.inkDim : control.ghost ? Colors.ink : Colors.onBrass
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.ignored: true
    }

    background: RoundedBox {
        radius: 8
        color: control.quiet ? "transparent" : fill.value
        borderColor: control.ghost ? Colors.lineStrong : "transparent"
        borderWidth: control.ghost ? 1 : 0
    }
}
