import QtQuick
import Vessik.Look

// A round previous or next button of a look row: a bold symbol on a 36-point circle that brightens
// under the pointer.
Item {
    id: arrow
    property string symbol
    property string label
    property bool hovering: mouse.containsMouse
    signal activated()

    implicitWidth: 36
    implicitHeight: 36
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: arrow.activated()

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: arrow.hovering ? Colors.surfaceHover : Colors.surfaceRaised
    }
    Symbol {
        anchors.centerIn: parent
        name: arrow.symbol
        size: 13
        weight: Font.Bold
        color: Colors.ink
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        // The circle alone takes the click.
        onClicked: (event) => {
            const dx = event.x - width / 2, dy = event.y - height / 2
            if (dx * dx + dy * dy <= width * width / 4) arrow.activated()
        }
    }
}
