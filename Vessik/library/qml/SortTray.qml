import QtQuick
import QtQuick.Controls
import Vessik.Library
import Vessik.Look
import Vessik.RunWindow

// The tray of checked files: a fanned stack of the first three that drags every checked file
// out, the count, what is checked, a hint, "Show in the file manager" and "Clear" (Escape).
// It keeps no state: everything is read from the model on each change.
Item {
    id: tray
    property var model
    readonly property bool drawsScrollContent: DeskEnvironment.drawsScrollContent
    readonly property var files: model ? model.checkedFileList : []
    readonly property int count: model ? model.checkedCount : 0
    readonly property var fan: TrayFanRules.thumbs(count)
    readonly property string hint: "Drag into Premiere, Final Cut or CapCut"

    implicitWidth: row.fixedWidth + summary.naturalWidth + 16 + hintText.implicitWidth + 24
    // What the summary and the hint share once the stack, the buttons and the gaps have theirs.
    readonly property real shared: Math.max(0, width - 24 - row.fixedWidth - 16)
    implicitHeight: row.implicitHeight + 20

    SoftShadow {
        x: -margin; y: -margin
        width: tray.width + 2 * margin; height: tray.height + 2 * margin
        cornerRadius: 12
        blur: 20
        offsetY: 18
        shadowOpacity: 0.35
    }
    RoundedBox {
        anchors.fill: parent
        radius: 12
        color: Colors.surface
        borderWidth: 1
        borderColor: Colors.lineStrong
    }

    Shortcut {
        sequence: StandardKey.Cancel
        enabled: tray.visible && tray.count > 0
        onActivated: tray.model.clearChecked()
    }

    Row {
        id: row
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 16

        Item {
            id: stack
            width: 84
            height: 54
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.Graphic
            Accessible.name: "Drag the checked files"
            HoverHandler { id: stackHover }
            VessikToolTip {
                visible: stackHover.hovered
                text: tray.hint
            }

            Repeater {
                // By position, made once: a thumb whose file changes keeps its picture until the
                // new one comes.
                model: 3
                TrayThumb {
                    required property int index
                    readonly property var place: index < tray.fan.length ? tray.fan[index] : null
                    visible: place !== null
                    x: place ? place.dx : 0
                    y: place ? place.dy : 0
                    rotation: place ? place.angle : 0
                    file: place && index < tray.files.length ? tray.files[index] : ""
                }
            }
            // The tray floats over the list by design (the list's foot scrolls clear of it); the
            // badge is its one solid box.
            Rectangle {
                LayoutCheck.mayOverflow: true
                x: 62
                y: -8
                width: countText.implicitWidth + 16
                height: countText.implicitHeight + 4
                radius: height / 2
                color: Colors.brass
                Text {
                    id: countText
                    anchors.centerIn: parent
                    text: tray.count
                    textFormat: Text.PlainText
                    font: Type.font("system", 13, 0, Font.DemiBold)
                    color: Colors.onBrass
                }
            }
            Loader {
                anchors.fill: parent
                active: !tray.drawsScrollContent
                sourceComponent: ClipMouse {
                    accessibleName: "Drag the checked files"
                    urls: function() { return tray.model ? tray.model.checkedFiles() : [] }
                }
            }
        }
        // On a narrow window the summary and the hint wrap, the hint keeping at least half of
        // what they share, so the buttons stay inside and every word can be read.
        Column {
            id: summary
            readonly property real naturalWidth: Math.max(summaryLine.implicitWidth,
                                                          detailLine.implicitWidth)
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(naturalWidth, tray.shared - hintText.width)
            spacing: 2
            Text {
                id: summaryLine
                width: parent.width
                text: tray.model ? tray.model.checkedSummaryText : ""
                textFormat: Text.PlainText
                font: Type.font("system", 15, 0, Font.DemiBold)
                color: Colors.ink
                wrapMode: Text.Wrap
            }
            Text {
                id: detailLine
                width: parent.width
                text: tray.model ? tray.model.checkedDetailText : ""
                textFormat: Text.PlainText
                font: Type.font("system", 12)
                color: Colors.inkDim
                wrapMode: Text.Wrap
            }
        }
        Item {
            width: Math.max(16, tray.width - 24 - row.fixedWidth - summary.width - hintText.width)
            height: 1
        }
        Text {
            id: hintText
            objectName: "trayHint"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Math.max(tray.shared - summary.naturalWidth, tray.shared / 2))
            text: tray.hint
            textFormat: Text.PlainText
            font: Type.font("system", 12)
            color: Colors.inkDim
            wrapMode: Text.Wrap
        }
        GhostButton {
            anchors.verticalCenter: parent.verticalCenter
            text: "Show in the file manager"
            onClicked: tray.model.revealChecked()
        }
        GhostButton {
            objectName: "trayClear"
            anchors.verticalCenter: parent.verticalCenter
            text: "Clear"
            onClicked: tray.model.clearChecked()
        }
        // Everything but the summary, the flexible space and the hint.
        readonly property real fixedWidth: {
            let total = 0
            for (let i = 0; i < children.length; ++i)
                if (i < 1 || i > 3) total += children[i].width
            return total + spacing * (children.length - 1)
        }
    }
}
