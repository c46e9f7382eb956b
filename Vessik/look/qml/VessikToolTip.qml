import QtQuick
import Vessik.Look
import QtQuick.Templates as T

// The kit's tool tip: a short help text above the item it is declared in, on the raised surface
// with a hairline edge, in the kit's colours in both appearances. Declared inside the item whose
// help it gives and bound to its hover:
//     VessikToolTip { visible: button.hovered; text: "…" }
// It waits `delay` milliseconds before it shows, wraps past `maximumWidth` and stays inside the
// window (below the item when there is no room above it).
T.ToolTip {
    id: tip
    property real maximumWidth: 320

    x: parent ? Math.round((parent.width - implicitWidth) / 2) : 0
    y: -implicitHeight - 4
    delay: 700
    margins: 6
    topPadding: 5
    bottomPadding: 5
    leftPadding: 8
    rightPadding: 8
    font: Type.caption
    implicitWidth: Math.min(maximumWidth, Math.ceil(label.implicitWidth) + leftPadding
                            + rightPadding)
    implicitHeight: Math.ceil(label.implicitHeight) + topPadding + bottomPadding
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
                 | T.Popup.CloseOnReleaseOutsideParent

    contentItem: Text {
        id: label
        objectName: "toolTipText"
        text: tip.text
        textFormat: Text.PlainText
        font: tip.font
        color: Colors.ink
        wrapMode: Text.Wrap
        Accessible.ignored: true
    }
    background: RoundedBox {
        objectName: "toolTipBox"
        radius: 6
        color: Colors.surfaceRaised
        borderColor: Colors.lineStrong
        borderWidth: 1
    }
}
