import QtQuick
import Vessik.Look

// The folder as the plan will leave it: folders now and after, the destination folders with a
// few names each, and notes on what the plan does. Follows the plan's own mode.
Column {
    id: preview
    property var tidier
    property bool showAllFolders: false
    signal flipShowAll()
    readonly property var words: tidier.planView.preview || ({})
    readonly property var folders: (tidier.hasPlan, tidier.previewFolders(showAllFolders))
    objectName: "Preview"
    spacing: 12

    SectionHeading { heading: "What it will look like" }

    Item {
        width: parent.width
        height: Math.max(now.implicitHeight, after.implicitHeight) + 16
        RoundedBox {
            id: nowBox
            width: (parent.width - arrow.width - 16) / 2
            height: parent.height
            radius: 8
            color: Colors.surfaceRaised
            Fact {
                id: now
                x: 8
                y: 8
                width: parent.width - 16
                caption: (preview.words.now || {}).caption || ""
                value: (preview.words.now || {}).value || ""
                detail: (preview.words.now || {}).detail || ""
            }
        }
        Symbol {
            id: arrow
            x: nowBox.width + 8
            anchors.verticalCenter: parent.verticalCenter
            name: "arrow.right"
            size: 12
            width: 14
            height: 14
            color: Colors.inkDim
            Accessible.ignored: true
        }
        RoundedBox {
            x: arrow.x + arrow.width + 8
            width: nowBox.width
            height: parent.height
            radius: 8
            color: Colors.surfaceRaised
            Fact {
                id: after
                x: 8
                y: 8
                width: parent.width - 16
                caption: (preview.words.after || {}).caption || ""
                value: (preview.words.after || {}).value || ""
                detail: (preview.words.after || {}).detail || ""
            }
        }
    }

    RoundedBox {
        width: parent.width
        height: list.implicitHeight + 24
        radius: 10
        color: Colors.surface
        borderColor: Colors.hairline
        borderWidth: 1
        Column {
            id: list
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 2
            Text {
                width: parent.width
                text: preview.words.root || ""
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                font.family: "JetBrainsMono-Regular"
                font.pixelSize: 12
                color: Colors.ink
            }
            Repeater {
                model: preview.folders.rows || []
                Column {
                    width: list.width
                    spacing: 2
                    Item {
                        x: 14
                        width: parent.width - 14
                        height: folderText.implicitHeight
                        Accessible.role: Accessible.StaticText
                        Accessible.name: folderText.text + ", " + modelData.count
                        Text {
                            id: folderText
                            width: parent.width - countText.implicitWidth - 8
                            text: "\u25BE " + modelData.folder
                            textFormat: Text.PlainText
                            elide: Text.ElideLeft
                            font.family: "JetBrainsMono-Regular"
                            font.pixelSize: 12
                            color: Colors.ink
                            Accessible.ignored: true
                        }
                        Text {
                            id: countText
                            anchors.right: parent.right
                            anchors.baseline: folderText.baseline
                            text: modelData.count
                            textFormat: Text.PlainText
                            font.family: "JetBrainsMono-Regular"
                            font.pixelSize: 11
                            color: Colors.inkDim
                            Accessible.ignored: true
                        }
                    }
                    Repeater {
                        model: modelData.names
                        Text {
                            x: 28
                            width: list.width - 28
                            text: modelData
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.family: "JetBrainsMono-Regular"
                            font.pixelSize: 11
                            color: Colors.inkDim
                        }
                    }
                }
            }
            Item {
                visible: (preview.folders.button || "").length > 0
                width: 1
                height: 4
            }
            LinkButton {
                visible: (preview.folders.button || "").length > 0
                text: preview.folders.button || ""
                onClicked: preview.flipShowAll()
            }
        }
    }

    Column {
        width: parent.width
        Repeater {
            model: preview.words.notes || []
            NoteRow { note: modelData }
        }
    }
}
