import QtQuick
import QtQuick.Controls
import Vessik.Look

// The sheet in which the user picks two drives, compares them, chooses which way files go,
// mirrors them and reads the outcome. A view of one mirror model: it writes the drives, the
// thorough switch and the direction through the model, and starts work only by the model's
// operations. Its own state is which drive's folder list shows in full (allFolders, 0: none).
FocusScope {
    id: sheet
    property var model
    property var close: function () {}
    property int allFolders: 0
    property bool drawsScrollContent: false

    readonly property string stage: model.stage
    readonly property var buttons: model.buttons

    implicitWidth: 780
    implicitHeight: 640
    focus: true

    function press(button) {
        if (!button || !button.enabled)
            return
        if (button.action === "close")
            sheet.close()
        else if (button.action === "compare")
            sheet.model.compare()
        else if (button.action === "stop")
            sheet.model.stop()
        else if (button.action === "copy")
            sheet.model.copy()
    }

    Keys.onReturnPressed: press(buttons.primary)
    Keys.onEnterPressed: press(buttons.primary)
    Keys.onEscapePressed: sheet.close()

    Rectangle {
        anchors.fill: parent
        color: Colors.canvas
    }

    Column {
        id: frame
        x: 20
        y: 20
        width: sheet.width - 40
        spacing: 16

        Column {
            id: header
            width: frame.width
            spacing: 4
            Text {
                text: "Mirror two drives"
                font: Type.serifTitle
                color: Colors.ink
            }
            Text {
                width: parent.width
                text: "Each ends up with every file the other has, by content, wherever it's filed. Nothing is deleted or replaced."
                font: Type.caption
                color: Colors.inkDim
                wrapMode: Text.Wrap
            }
        }

        // The middle's place in the frame. Its scroll area reaches past it into the sheet's
        // padding and the gaps above and below, with the content inset by as much: the glows,
        // their tags and the train's speed lines run past the boxes they belong to and would be
        // cut at the frame's edge.
        Item {
            id: middleArea
            width: frame.width
            height: Math.max(0, sheet.height - 40 - frame.spacing * 2 - header.height
                                - buttonRow.height - feed.height)

            Flickable {
                id: scroller
                readonly property real bleedX: frame.x
                readonly property real bleedY: frame.spacing
                x: -bleedX
                y: -bleedY
                width: sheet.width
                height: middleArea.height + 2 * bleedY
                contentHeight: middle.implicitHeight + 2 * bleedY
                clip: true
                interactive: !sheet.drawsScrollContent
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: VessikScrollBar { policy: sheet.drawsScrollContent ? ScrollBar.AlwaysOff : ScrollBar.AsNeeded }

                Column {
                    id: middle
                    x: scroller.bleedX
                    y: scroller.bleedY
                    width: frame.width
                    spacing: 12

                    Item { width: 1; height: Trace.isOn ? 8 : 0 }

                    AssistantNote {
                        objectName: "assistantNote"
                        width: middle.width
                        visible: !!sheet.model.explanation
                                 && (sheet.stage === "compared" || sheet.stage === "copying")
                        model: sheet.model
                    }

                    Row {
                        id: drives
                        width: middle.width
                        spacing: 8
                        DriveCard {
                            id: card1
                            width: (drives.width - 52 - 16) / 2
                            model: sheet.model
                            side: 1
                            allFolders: sheet.allFolders
                            onAllFoldersPicked: value => sheet.allFolders = value
                        }
                        ArrowColumn { model: sheet.model }
                        DriveCard {
                            width: card1.width
                            model: sheet.model
                            side: 2
                            allFolders: sheet.allFolders
                            onAllFoldersPicked: value => sheet.allFolders = value
                        }
                    }

                    // Picking: read every file, or a sample of each.
                    VessikCheckBox {
                        id: thorough
                        objectName: "thorough"
                        visible: sheet.stage === "pick"
                        activeFocusOnTab: visible
                        checked: sheet.model.thorough
                        onToggled: sheet.model.thorough = checked
                        text: "Read every file, not only a sample of each (slower)"
                        font: Type.caption
                        Accessible.name: text
                    }

                    // Comparing.
                    Column {
                        width: middle.width
                        visible: sheet.stage === "comparing"
                        spacing: 8
                        Text {
                            text: sheet.model.readingHeading
                            textFormat: Text.PlainText
                            font: Type.smallStrong
                            color: Colors.ink
                        }
                        SpeedTrain {
                            width: parent.width
                            progress: sheet.model.reading ? sheet.model.progress : undefined
                        }
                        Text {
                            text: sheet.model.readingLine
                            textFormat: Text.PlainText
                            font: Type.caption
                            color: Colors.inkDim
                        }
                        Text {
                            width: parent.width
                            visible: sheet.model.reading
                            text: sheet.model.readCountLine
                            textFormat: Text.PlainText
                            font: Type.caption
                            color: Colors.inkDim
                            wrapMode: Text.Wrap
                        }
                        KeepWorkingNote { width: parent.width }
                    }

                    // Compared: in step, the direction chooser and what was left alone.
                    IconLine {
                        width: middle.width
                        visible: sheet.stage === "compared" && sheet.model.inStep
                        symbol: "checkmark.circle"
                        text: "They already hold the same files."
                        font: Type.body
                        color: Colors.okGreen
                    }
                    Column {
                        width: middle.width
                        visible: sheet.stage === "compared" && sheet.model.directionChoices.length > 0
                        spacing: 6
                        Text {
                            text: "WHICH WAY"
                            font: Type.font("JetBrainsMono-SemiBold", 10, 1.9)
                            color: Colors.inkDim
                        }
                        VessikSegmented {
                            id: chooser
                            objectName: "direction"
                            compact: true
                            width: Math.min(implicitWidth, parent.width)
                            activeFocusOnTab: visible
                            readonly property var choices: sheet.model.directionChoices
                            options: choices.map(c => c.value)
                            selection: sheet.model.direction
                            label: function (option) {
                                for (const c of chooser.choices)
                                    if (c.value === option)
                                        return c.label
                                return option
                            }
                            onSelectionChanged: if (selection !== sheet.model.direction) sheet.model.direction = selection
                        }
                    }
                    IconLine {
                        width: middle.width
                        visible: sheet.stage === "compared" && sheet.model.leftAloneLine !== ""
                        symbol: "shippingbox"
                        text: sheet.model.leftAloneLine
                        color: Colors.inkDim
                    }

                    // Copying.
                    Column {
                        width: middle.width
                        visible: sheet.stage === "copying" && sheet.model.copying
                        spacing: 8
                        Text {
                            width: parent.width
                            text: sheet.model.copyingHeading
                            textFormat: Text.PlainText
                            font: Type.smallStrong
                            color: Colors.ink
                            wrapMode: Text.Wrap
                        }
                        SpeedTrain {
                            width: parent.width
                            progress: sheet.model.copyFraction >= 0 ? sheet.model.copyFraction : undefined
                        }
                        Text {
                            text: sheet.model.copyingLine
                            textFormat: Text.PlainText
                            font: Type.caption
                            color: Colors.inkDim
                        }
                        KeepWorkingNote { width: parent.width }
                    }

                    // Done.
                    IconLine {
                        width: middle.width
                        visible: sheet.stage === "done"
                        symbol: sheet.model.summaryClean ? "checkmark.circle" : "exclamationmark.triangle"
                        text: sheet.model.resultLine
                        font: Type.body
                        color: sheet.model.summaryClean ? Colors.okGreen : Colors.warnAmber
                    }

                    IconLine {
                        width: middle.width
                        visible: sheet.model.problem !== ""
                        symbol: "exclamationmark.triangle"
                        text: sheet.model.problem
                        color: Colors.warnAmber
                    }
                }
                // The indicator stays shown while anything lies below the fold, so the direction
                // chooser and the notes under the drive cards are never out of sight unannounced.
                Binding {
                    target: scroller.ScrollBar.vertical
                    property: "policy"
                    value: sheet.drawsScrollContent ? ScrollBar.AlwaysOff
                           : scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn
                           : ScrollBar.AsNeeded
                }
            }
        }

        Row {
            id: buttonRow
            anchors.right: parent.right
            spacing: 8
            GhostButton {
                id: secondaryButton
                objectName: "secondary"
                text: sheet.buttons.secondary.title
                enabled: sheet.buttons.secondary.enabled
                opacity: enabled ? 1 : 0.45
                onClicked: sheet.press(sheet.buttons.secondary)
            }
            PrimaryButton {
                id: primaryButton
                objectName: "primary"
                // The copy button names both drives: a long label shortens the title rather than
                // pushing the row past the sheet's edge.
                width: Math.min(implicitWidth, frame.width - secondaryButton.width - buttonRow.spacing)
                LayoutCheck.mayOverflow: true
                Binding {
                    target: primaryButton.contentItem
                    property: "elide"
                    value: Text.ElideRight
                }
                visible: !!sheet.buttons.primary
                text: sheet.buttons.primary ? sheet.buttons.primary.title : ""
                enabled: !!sheet.buttons.primary && sheet.buttons.primary.enabled
                opacity: enabled ? 1 : 0.45
                onClicked: sheet.press(sheet.buttons.primary)
            }
        }
    }
    DemoFeed {
        id: feed
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width
    }
}
