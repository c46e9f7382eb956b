import QtQuick
import QtQuick.Controls
import Vessik.Look

// The bar over a folder or away page, with the way back to all sorts.
Item {
    id: bar
    property var screen

    implicitHeight: 52
    height: 52

    Rectangle {
        id: back
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        width: backRow.width + 24
        height: 34
        radius: 8
        color: Colors.surfaceRaised
        border.width: activeFocus ? 1 : 0
        border.color: Colors.brass
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: "All sorts"
        Accessible.description: "Back to every sorted folder (Ctrl+[)"
        Accessible.onPressAction: bar.screen.showAll()
        VessikToolTip {
            visible: backHover.hovered
            delay: 600
            text: "Back to every sorted folder (Ctrl+[)"
        }
        Keys.onSpacePressed: bar.screen.showAll()
        Keys.onReturnPressed: bar.screen.showAll()
        Row {
            id: backRow
            anchors.centerIn: parent
            spacing: 6
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                name: "chevron.left"
                size: 13
                weight: Font.DemiBold
                color: Colors.ink
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "All sorts"
                font: Type.font("system", 13, 0, Font.DemiBold)
                color: Colors.ink
            }
        }
        HoverHandler {
            id: backHover
        }
        TapHandler {
            onTapped: bar.screen.showAll()
        }
    }
}
