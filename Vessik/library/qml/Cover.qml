import QtQuick
import Vessik.Look
import Vessik.Library

// The square picture tile of a sorted folder or a trip, its name on the picture and a line of
// text under it; dimmed to greys when its drive is away. A click anywhere runs `action`.
Item {
    id: cover
    property string thumb    // image source; "" for none
    property string name
    property bool away: false
    property string meta
    property var action
    property color backdrop: Colors.canvas  // what lies behind the tile's rounded corners
    readonly property bool hovering: pointer.hovered
    readonly property bool pictured: picture.shown

    implicitWidth: 168
    implicitHeight: width + 6 + metaText.implicitHeight
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: [name, away ? "not plugged in" : "", meta].filter(t => t !== "").join(", ")
    Accessible.onPressAction: press()
    Keys.onSpacePressed: press()
    Keys.onReturnPressed: press()

    function press() { if (cover.action) cover.action() }

    Rectangle {
        id: tile
        width: cover.width
        height: cover.width
        radius: 10
        color: Colors.surfaceRaised
        clip: true

        Symbol {
            visible: !cover.pictured
            anchors.centerIn: parent
            width: 40
            height: 40
            name: cover.away ? "externaldrive" : "photo.on.rectangle"
            size: 88 / 3
            weight: Font.Light
            color: Colors.inkDim
        }
        Thumbnail {
            id: picture
            anchors.fill: parent
            source: cover.thumb
            opacity: cover.away ? 0.45 : 1
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.55; color: "transparent" }
                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.6) }
            }
        }
        CornerMask {
            anchors.fill: parent
            radius: 10
            color: cover.backdrop
        }
        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 12
            spacing: 2
            // One line on the picture: a long name is cut at its end.
            Text {
                width: parent.width
                text: cover.name
                textFormat: Text.PlainText
                font: Type.font("system", 15, 0, Font.DemiBold)
                color: Colors.paper
                elide: Text.ElideRight
                maximumLineCount: 1
                LayoutCheck.mayOverflow: true
            }
            Text {
                visible: cover.away
                text: "not plugged in"
                font: Type.font("system", 12)
                color: Colors.paper
            }
        }
    }
    Rectangle {
        width: tile.width
        height: tile.height
        radius: 10
        color: "transparent"
        border.width: 1
        border.color: cover.activeFocus ? Colors.brass
                                        : cover.hovering ? Colors.lineStrong : Colors.hairline
    }
    Text {
        id: metaText
        y: tile.height + 6
        width: cover.width
        text: cover.meta
        textFormat: Text.PlainText
        font: Type.font("system", 12)
        color: Colors.inkDim
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
    HoverHandler {
        id: pointer
    }
    TapHandler {
        onTapped: cover.press()
    }
}
