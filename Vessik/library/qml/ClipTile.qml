import QtQuick
import QtQuick.Controls
import Vessik.Library
import Vessik.Look
import Vessik.RunWindow

// One file of a collection row: its picture with badges and check box, the file name and a line
// about it. Only the picture takes clicks, hover and drags (through its ClipMouse, left out when
// content is drawn plain); everything is read from the folder's model on each change.
Item {
    id: tile
    property var model
    property string path
    property string rowID
    property bool hovering: false
    readonly property bool drawsScrollContent: DeskEnvironment.drawsScrollContent

    // checkedCount's signal fires on every change of the checked set.
    readonly property bool checked: model !== null && model !== undefined && model.checkedCount >= 0
                                    && model.isChecked(path)
    readonly property bool anyChecked: !!model && model.checkedCount > 0
    // The file goes with the folder's root (gone when its drive is), the badge with the
    // collections' names: both are read so the functions are asked again.
    readonly property string file: model ? (model.hasRoot, model.filePath(path)) : ""
    readonly property string fileName: path.substring(path.lastIndexOf("/") + 1)
    readonly property string subtitle: model ? model.subtitleOf(path) : ""
    readonly property string lengthText: model ? model.lengthOf(path) : ""
    readonly property var alsoIn: model ? (model.collectionNames, model.alsoIn(path, rowID))
                                        : ({ "short": "", "full": "" })

    width: 168
    implicitWidth: 168
    implicitHeight: column.implicitHeight

    Accessible.role: Accessible.Button
    Accessible.name: fileName + ", " + subtitle
    Accessible.selected: checked
    Accessible.ignored: !drawsScrollContent   // the mouse layer speaks for the tile
    Accessible.onPressAction: if (model) model.clickPath(path, false)

    HoverHandler { id: tileHover }
    VessikToolTip {
        visible: tileHover.hovered && !alsoInHover.hovered
        text: parent.path
    }

    Column {
        id: column
        width: 168
        spacing: 4

        Item {
            id: area
            width: 168
            height: 105

            // The ring lies 2 points outside the picture. Only a checked tile has one: a
            // clear ring would still be drawn, piece by piece, on every frame.
            RoundedBox {
                x: -3; y: -3
                width: area.width + 6; height: area.height + 6
                radius: 9
                visible: tile.checked
                borderWidth: 2
                borderColor: Colors.brass
            }
            TilePicture {
                id: picture
                anchors.fill: parent
                radius: 6
                placeholder: Colors.surfaceRaised
                smooth: false   // upright at its own pixels: a plain copy
                // No root, no request: the placeholder stays.
                file: tile.file
            }
            RoundedBox {
                anchors.fill: parent
                radius: 6
                visible: tile.checked
                color: Qt.rgba(Colors.brass.r, Colors.brass.g, Colors.brass.b, 0.18)
            }
            TileBadge {
                id: lengthBadge
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                visible: tile.lengthText !== ""
                text: tile.lengthText
                font: Type.font("JetBrainsMono-Regular", 10)
            }
            TileBadge {
                id: alsoInBadge
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                visible: tile.alsoIn["short"] !== ""
                maxWidth: area.width - 8 - (lengthBadge.visible ? lengthBadge.width : 0)
                text: "Also in " + tile.alsoIn["short"]
                font: Type.font("system", 11)
                HoverHandler { id: alsoInHover }
                VessikToolTip {
                    visible: alsoInHover.hovered
                    text: "Also in " + tile.alsoIn["full"]
                }
            }
            RoundedBox {
                id: box
                objectName: "box"
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 8
                width: 20; height: 20
                radius: 5
                visible: tile.checked || tile.anyChecked || tile.hovering
                color: tile.checked ? Colors.brass
                                    : Qt.rgba(Colors.screenBlack.r, Colors.screenBlack.g,
                                              Colors.screenBlack.b, 0.45)
                borderWidth: 1.5
                borderColor: tile.checked ? Colors.brass : Colors.inkOnDark
                Symbol {
                    anchors.fill: parent
                    visible: tile.checked
                    name: "checkmark"
                    size: 11
                    weight: Font.Bold
                    color: Colors.onBrass
                }
            }
            Loader {
                anchors.fill: parent
                active: !tile.drawsScrollContent
                sourceComponent: ClipMouse {
                    accessibleName: tile.fileName + ", " + tile.subtitle
                    selected: tile.checked
                    urls: function() {
                        if (!tile.model) return []
                        if (tile.checked) return tile.model.checkedFiles()
                        return tile.file !== "" ? [tile.file] : []
                    }
                    onClicked: (shift) => { if (tile.model) tile.model.clickPath(tile.path, shift) }
                    onDoubleClicked: {
                        if (!tile.model) return
                        tile.model.clickPath(tile.path, false)
                        tile.model.previewPath(tile.path)
                    }
                    onHovered: (inside) => {
                        tile.hovering = inside
                        if (!tile.model) return
                        if (inside) tile.model.hoveredPath = tile.path
                        else if (tile.model.hoveredPath === tile.path) tile.model.hoveredPath = ""
                    }
                    onPressAction: if (tile.model) tile.model.clickPath(tile.path, false)
                    onQuickLookAction: if (tile.model) tile.model.previewPath(tile.path)
                }
            }
        }
        // One line each under the picture: a long name keeps its start and its end.
        Text {
            width: 168
            text: tile.fileName
            textFormat: Text.PlainText
            font: Type.font("JetBrainsMono-Regular", 11)
            color: Colors.ink
            elide: Text.ElideMiddle
            maximumLineCount: 1
            LayoutCheck.mayOverflow: true
            Accessible.ignored: true
        }
        Text {
            width: 168
            text: tile.subtitle
            textFormat: Text.PlainText
            font: Type.font("system", 12)
            color: Colors.inkDim
            elide: Text.ElideRight
            maximumLineCount: 1
            LayoutCheck.mayOverflow: true
            Accessible.ignored: true
        }
    }
}
