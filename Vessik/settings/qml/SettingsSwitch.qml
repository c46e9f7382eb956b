import QtQuick
import QtQuick.Templates as T
import Vessik.Look

// The panes' switch, tinted brass in both appearances. Its label is not drawn (the row shows
// the title) but names it for accessibility.
T.Switch {
    id: control
    implicitWidth: 38
    implicitHeight: 22
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: checked

    indicator: Rectangle {
        width: 38
        height: 22
        radius: 11
        color: control.checked ? Colors.brass : Colors.surfaceRaised
        border.color: control.checked ? Colors.brass : Colors.lineStrong
        border.width: 1
        opacity: control.enabled ? 1 : 0.5
        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            y: 2
            width: 18
            height: 18
            radius: 9
            color: "#FFFFFF"
            Behavior on x { NumberAnimation { duration: ReduceMotion.on ? 0 : 120 } }
        }
    }
    contentItem: Item {}
}
