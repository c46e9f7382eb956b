import QtQuick
import Vessik.Look
import Vessik.Library

// One collection the search found: its picture, title and detail line, and "Open". A click
// anywhere on the row opens it, as the button does.
Item {
    id: row
    property string thumb
    property string title
    property string detail
    property var open

    implicitWidth: 400
    implicitHeight: Math.max(56, texts.implicitHeight) + 16
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: title + ", " + detail
    Accessible.onPressAction: press()
    Keys.onSpacePressed: press()
    Keys.onReturnPressed: press()

    function press() { if (row.open) row.open() }

    TapHandler {
        onTapped: row.press()
    }
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        radius: 6
        border.width: row.activeFocus ? 1 : 0
        border.color: Colors.brass
    }
    Rectangle {
        id: frame
        x: 0
        anchors.verticalCenter: parent.verticalCenter
        width: 56
        height: 56
        radius: 6
        color: Colors.surfaceRaised
        clip: true
        Thumbnail {
            anchors.fill: parent
            source: row.thumb
        }
        CornerMask {
            anchors.fill: parent
            radius: 6
            color: Colors.canvas
        }
    }
    Column {
        id: texts
        x: 56 + 12
        anchors.verticalCenter: parent.verticalCenter
        width: row.width - x - 12 - openButton.width - 8
        spacing: 2
        Text {
            width: parent.width
            text: row.title
            textFormat: Text.PlainText
            font: Type.font("system", 15, 0, Font.DemiBold)
            color: Colors.ink
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            text: row.detail
            textFormat: Text.PlainText
            font: Type.font("system", 12)
            color: Colors.inkDim
            wrapMode: Text.Wrap
        }
    }
    Text {
        id: openButton
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: "Open"
        font: Type.font("system", 13, 0, Font.DemiBold)
        color: Colors.brassInk
        Accessible.ignored: true
    }
}
