import QtQuick
import QtQuick.Controls
import Vessik.Look
import Vessik.RunWindow

// One of the plan's three rows: its label, headline and detail (and, for FILED, the folders the
// files land in), and a "Change" button whose panel opens in a popover beside it. The column
// holds which row is open (`plan.changing`); an outside click or Escape closes it.
Item {
    id: row
    property var plan: null
    property string key: ""      // "to", "filed" or "names"
    property string label: ""
    property string headline: ""
    property string detail: ""
    property bool mono: false
    property var folders: []     // [{folder, count}]
    property string moreLine: ""
    property Component panel: null
    readonly property bool open: plan !== null && plan.changing === key
    // A popup opens only in a window; a row made with its panel open opens it once shown.
    readonly property bool shown: open && Window.window !== null
    onShownChanged: shown ? popover.open() : popover.close()
    Component.onCompleted: if (shown) popover.open()
    readonly property alias popup: popover

    width: parent ? parent.width : 320
    implicitHeight: Math.max(value.implicitHeight, change.implicitHeight) + 16

    Rectangle {
        width: row.width
        height: 1
        color: Colors.hairline
    }
    Text {
        x: 0
        y: 8 + 2
        width: 54
        text: row.label
        font: Type.font("JetBrainsMono-SemiBold", 10, 1.9)
        color: Colors.inkDim
        textFormat: Text.PlainText
    }
    Column {
        id: value
        x: 62
        y: 8
        width: Math.max(0, change.x - 8 - x)
        spacing: 2
        Text {
            objectName: "headline"
            width: parent.width
            text: row.headline
            font: row.mono ? Type.font("JetBrainsMono-Regular", 12, 0, Font.DemiBold)
                           : Type.smallStrong
            color: Colors.ink
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            textFormat: Text.PlainText
        }
        Text {
            objectName: "detail"
            visible: row.detail.length > 0
            width: parent.width
            text: row.detail
            font: Type.caption
            color: Colors.inkDim
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            textFormat: Text.PlainText
        }
        Column {
            id: folderRows
            objectName: "folders"
            visible: row.folders.length > 0
            width: parent.width
            topPadding: 2
            spacing: 2
            // The names are cut where the rows read alike, so rows a cut would make identical
            // keep what tells them apart (the mono font gives every character one width).
            readonly property int widestCount: row.folders.reduce(
                (widest, f) => Math.max(widest, ("· " + f.count).length), 0)
            readonly property int chars: Math.floor(
                (value.width - 17 - 6) / Math.max(1, advance.advanceWidth)) - widestCount
            readonly property var names: PlanRules.cutFolderRows(row.folders, chars)
            TextMetrics {
                id: advance
                font: Type.font("JetBrainsMono-Regular", 11)
                text: "0"
            }
            Repeater {
                model: row.folders
                Row {
                    required property var modelData
                    required property int index
                    width: value.width
                    spacing: 6
                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 11
                        height: 11
                        name: "folder"
                        size: 11
                        color: Colors.brassInk
                        Accessible.ignored: true
                    }
                    Text {
                        id: folderName
                        width: Math.min(implicitWidth, value.width - 17 - 6 - countText.implicitWidth)
                        text: folderRows.names[index] ?? String(modelData.folder)
                        font: Type.font("JetBrainsMono-Regular", 11)
                        color: Colors.ink
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                    }
                    Text {
                        id: countText
                        text: "· " + modelData.count
                        font: Type.font("JetBrainsMono-Regular", 11)
                        color: Colors.inkDim
                        textFormat: Text.PlainText
                    }
                }
            }
            Text {
                visible: row.moreLine.length > 0
                text: row.moreLine
                font: Type.font("JetBrainsMono-Regular", 11)
                color: Colors.inkDim
                textFormat: Text.PlainText
            }
        }
    }
    AbstractButton {
        id: change
        objectName: "change"
        x: row.width - width
        y: 8
        implicitWidth: changeLabel.implicitWidth
        implicitHeight: changeLabel.implicitHeight
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: "Change " + row.label.toLowerCase()
        onClicked: row.plan.changing = row.key
        background: Item {}
        contentItem: Text {
            id: changeLabel
            text: "Change"
            font: Type.font("system", 12, 0, Font.DemiBold)
            color: Colors.brassInk
        }

        Popup {
            id: popover
            objectName: "popover"
            x: change.width + 10
            y: -8
            width: 340
            padding: 8
            margins: 8
            focus: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnReleaseOutsideParent
            onClosed: {
                if (row.plan && row.plan.changing === row.key)
                    row.plan.changing = null
            }
            background: Item {
                SoftShadow {
                    anchors.centerIn: parent
                    width: parent.width + 2 * margin
                    height: parent.height + 2 * margin
                    cornerRadius: 10
                    shadowOpacity: 0.3
                    blur: 14
                    offsetY: 6
                }
                RoundedBox {
                    anchors.fill: parent
                    radius: 10
                    color: Colors.surface
                    borderColor: Colors.hairline
                    borderWidth: 1
                }
            }
            contentItem: Flickable {
                implicitWidth: 324
                implicitHeight: Math.min(panelLoader.implicitHeight,
                                         row.Window.height > 0 ? row.Window.height - 32 : 10000)
                contentHeight: panelLoader.implicitHeight
                contentWidth: width
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                Loader {
                    id: panelLoader
                    width: 324
                    active: popover.visible
                    sourceComponent: row.panel
                }
            }
        }
    }
}
