import QtQuick
import QtQuick.Controls
import Vessik.Look

// Splits one folder of a tidied tree further: the folders on the left, the ways to split and
// the before and after on the right, the split (and its undo) at the bottom. Keeps no state of
// its own: everything comes from the tidier's refine words, and every control writes the refine
// or starts its work. Cancel and Done ask to close (the view sets the refine to none).
Popup {
    id: sheet
    property var tidier
    readonly property var words: tidier ? tidier.refineView : ({})
    readonly property var buttons: words.buttons || ({})
    readonly property bool working: !!words.working
    readonly property bool planned: words.headline !== undefined
    signal dismissed()
    objectName: "RefineSheet"
    modal: true
    // Escape is the sheet's own Cancel.
    closePolicy: Popup.NoAutoClose
    parent: Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: 980
    height: 600
    padding: 0
    focus: true

    function split() {
        if (!sheet.buttons.applied && sheet.buttons.splitEnabled)
            sheet.tidier.applyRefining();
    }

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.35) }
    background: Rectangle {
        color: Colors.canvas
        radius: 10
        border.width: 1
        border.color: Colors.hairline
    }

    contentItem: FocusScope {
        id: content
        focus: true
        Keys.onReturnPressed: sheet.split()
        Keys.onEnterPressed: sheet.split()
        Keys.onEscapePressed: {
            if (!sheet.buttons.applied)
                sheet.dismissed();
        }

        Rectangle {
            id: left
            objectName: "folderColumn"
            width: 320
            height: parent.height
            color: "transparent"
            // The sheet's rounded corners and outline stay whole on this side: the fill keeps
            // inside the outline, rounded like the sheet on its left.
            Rectangle {
                x: 1
                y: 1
                width: parent.width - 1
                height: parent.height - 2
                radius: 9
                color: Colors.surface
            }
            Rectangle {
                x: 12
                y: 1
                width: parent.width - 12
                height: parent.height - 2
                color: Colors.surface
            }
            Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: Colors.hairline }

            Column {
                id: head
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 12
                Column {
                    width: parent.width
                    spacing: 4
                    SectionHeading { heading: "Refine" }
                    // One line: a long name keeps its start and its end.
                    Text {
                        objectName: "rootName"
                        width: parent.width
                        text: sheet.words.rootName || ""
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        LayoutCheck.mayOverflow: true
                        font.family: Type.bodyStrong.family
                        font.weight: Font.DemiBold
                        font.pixelSize: 15
                        color: Colors.ink
                    }
                    Text {
                        width: parent.width
                        text: "Pick a folder to split. Only folders Vessik made can be refined."
                        wrapMode: Text.Wrap
                        font: Type.caption
                        color: Colors.inkDim
                    }
                }
                Column {
                    objectName: "reading"
                    visible: sheet.words.state === "reading"
                    width: parent.width
                    spacing: 6
                    Text { text: "Reading the folder"; font: Type.caption; color: Colors.ink }
                    VessikProgressBar {
                        width: parent.width
                        from: 0
                        to: 1
                        value: Math.max(0, sheet.words.readingFraction || 0)
                        indeterminate: !(sheet.words.readingFraction >= 0)
                    }
                }
            }
            ListView {
                id: folders
                objectName: "folders"
                x: 16
                anchors.top: head.bottom
                anchors.topMargin: 12
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 16
                width: parent.width - 32
                clip: true
                spacing: 2
                // Rows are made as they scroll into view, none ahead: a tree of thousands of
                // folders opens at once.
                model: sheet.tidier ? sheet.tidier.refineRows : null
                cacheBuffer: 0
                boundsBehavior: Flickable.StopAtBounds
                activeFocusOnTab: true
                keyNavigationEnabled: true
                ScrollBar.vertical: VessikScrollBar { policy: ScrollBar.AsNeeded }
                delegate: RefineFolderRow {
                    id: folderRow
                    width: folders.width - 10
                    picked: sheet.words.picked === folderRow.folder
                    enabled: !sheet.working
                    onClicked: sheet.tidier.chooseRefineFolder(folderRow.folder)
                }
            }
        }

        Item {
            id: right
            x: left.width + 20
            y: 20
            width: parent.width - left.width - 40
            height: parent.height - 40

            Column {
                width: parent.width
                spacing: 16

                Column {
                    objectName: "heading"
                    visible: sheet.planned
                    width: parent.width
                    spacing: 4
                    Text {
                        objectName: "headline"
                        width: parent.width
                        text: sheet.words.headline || ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Type.title
                        color: Colors.ink
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Text {
                        width: parent.width
                        text: sheet.words.insideLine || ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Type.small
                        color: Colors.inkDim
                    }
                }
                Text {
                    objectName: "pickLine"
                    visible: !sheet.planned && sheet.words.state !== undefined
                             && sheet.words.state !== "reading"
                    text: "Pick a folder on the left."
                    font: Type.small
                    color: Colors.inkDim
                }
                Row {
                    visible: sheet.planned
                    width: parent.width
                    spacing: 20
                    Column {
                        objectName: "choices"
                        width: 230
                        spacing: 6
                        SectionHeading { heading: "Split by" }
                        // Made once there is a plan to choose for, then kept: a change of the
                        // refine only rebinds them.
                        Repeater {
                            model: sheet.planned && sheet.words.choices ? sheet.words.choices.length
                                                                        : 0
                            RefineChoiceRow {
                                objectName: "choice_" + option.split
                                width: 230
                                option: (sheet.words.choices || [])[index] || ({})
                                enabled: !!option.available && !sheet.working
                                onClicked: sheet.tidier.chooseRefineSplit(option.split)
                            }
                        }
                    }
                    Column {
                        id: preview
                        objectName: "preview"
                        width: parent.width - 230 - 20
                        spacing: 12
                        Row {
                            width: parent.width
                            spacing: 8
                            RefineCard {
                                objectName: "nowCard"
                                width: (parent.width - arrow.width - 16) / 2
                                card: sheet.words.now || ({})
                            }
                            Symbol {
                                id: arrow
                                anchors.verticalCenter: parent.verticalCenter
                                name: "arrow.right"
                                size: 12
                                width: 14
                                height: 14
                                color: Colors.inkDim
                                Accessible.ignored: true
                            }
                            RefineCard {
                                objectName: "afterCard"
                                width: (parent.width - arrow.width - 16) / 2
                                card: sheet.words.after || ({})
                            }
                        }
                        Rectangle {
                            objectName: "folderBox"
                            width: parent.width
                            height: 230
                            radius: 10
                            color: Colors.surface
                            border.width: 1
                            border.color: Colors.hairline
                            Flickable {
                                x: 12
                                y: 12
                                width: parent.width - 24
                                height: parent.height - 24
                                contentHeight: box.implicitHeight
                                clip: true
                                boundsBehavior: Flickable.StopAtBounds
                                ScrollBar.vertical: VessikScrollBar { policy: ScrollBar.AsNeeded }
                                Column {
                                    id: box
                                    width: parent.width
                                    spacing: 2
                                    // Whole, on as many lines as it takes.
                                    Text {
                                        objectName: "pickedName"
                                        width: parent.width
                                        text: sheet.words.folderName || ""
                                        textFormat: Text.PlainText
                                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                                        font.family: Type.monoTag.family
                                        font.pixelSize: 12
                                        font.weight: Font.Normal
                                        color: Colors.ink
                                    }
                                    Repeater {
                                        model: sheet.words.landings || []
                                        Column {
                                            width: box.width
                                            spacing: 2
                                            Item {
                                                x: 14
                                                width: parent.width - 14
                                                height: landingName.implicitHeight
                                                // One line each, the landing's name and its
                                                // example files: cut at the end, or the middle.
                                                Text {
                                                    id: landingName
                                                    width: parent.width - landingCount.width - 8
                                                    text: "▾ " + modelData.name
                                                    textFormat: Text.PlainText
                                                    elide: Text.ElideRight
                                                    maximumLineCount: 1
                                                    LayoutCheck.mayOverflow: true
                                                    font.family: Type.monoTag.family
                                                    font.pixelSize: 12
                                                    font.weight: Font.Normal
                                                    color: Colors.ink
                                                }
                                                Text {
                                                    id: landingCount
                                                    anchors.right: parent.right
                                                    text: modelData.count
                                                    textFormat: Text.PlainText
                                                    font.family: Type.monoTag.family
                                                    font.pixelSize: 11
                                                    font.weight: Font.Normal
                                                    color: Colors.inkDim
                                                }
                                            }
                                            Repeater {
                                                model: modelData.names
                                                Text {
                                                    x: 28
                                                    width: box.width - 28
                                                    text: modelData
                                                    textFormat: Text.PlainText
                                                    elide: Text.ElideMiddle
                                                    maximumLineCount: 1
                                                    LayoutCheck.mayOverflow: true
                                                    font.family: Type.monoTag.family
                                                    font.pixelSize: 11
                                                    font.weight: Font.Normal
                                                    color: Colors.inkDim
                                                }
                                            }
                                        }
                                    }
                                    Text {
                                        objectName: "stayLine"
                                        visible: !!sheet.words.stayLine
                                        x: 14
                                        width: box.width - 14
                                        text: sheet.words.stayLine || ""
                                        textFormat: Text.PlainText
                                        wrapMode: Text.Wrap
                                        font: Type.caption
                                        color: Colors.inkDim
                                    }
                                }
                            }
                        }
                        Rectangle {
                            objectName: "collectionsNote"
                            visible: !!sheet.words.collectionsNote
                            width: parent.width
                            height: visible ? note.implicitHeight + 24 : 0
                            radius: 8
                            color: Colors.surfaceRaised
                            Accessible.role: Accessible.StaticText
                            Accessible.name: note.text
                            Text {
                                id: note
                                x: 12
                                y: 12
                                width: parent.width - 24
                                text: sheet.words.collectionsNote || ""
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font: Type.caption
                                color: Colors.inkDim
                                Accessible.ignored: true
                            }
                        }
                        ToneLine {
                            objectName: "doneLine"
                            visible: !!sheet.words.doneLine
                            width: parent.width
                            symbol: "checkmark.circle.fill"
                            text: sheet.words.doneLine || ""
                            color: Colors.okGreen
                        }
                    }
                }
                ToneLine {
                    objectName: "problemLine"
                    visible: sheet.words.problem !== undefined && sheet.words.problem !== null
                    width: parent.width
                    symbol: "exclamationmark.triangle.fill"
                    text: visible ? sheet.words.problem : ""
                    color: Colors.warnAmber
                }
            }

            Row {
                objectName: "bottomBar"
                anchors.bottom: parent.bottom
                spacing: 12
                StyledButton {
                    objectName: "split"
                    visible: !sheet.buttons.applied
                    text: sheet.buttons.splitTitle || "Nothing to split"
                    enabled: !!sheet.buttons.splitEnabled
                    onClicked: sheet.split()
                }
                StyledButton {
                    objectName: "cancel"
                    visible: !sheet.buttons.applied
                    buttonStyle: "ghost"
                    text: "Cancel"
                    onClicked: sheet.dismissed()
                }
                Text {
                    visible: !sheet.buttons.applied
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Logged, so you can undo it."
                    font: Type.caption
                    color: Colors.inkDim
                }
                StyledButton {
                    objectName: "show"
                    visible: !!sheet.buttons.applied
                    text: "Show in the file manager"
                    onClicked: sheet.tidier.revealRefined()
                }
                StyledButton {
                    objectName: "undo"
                    visible: !!sheet.buttons.applied
                    buttonStyle: "ghost"
                    text: "Undo"
                    enabled: !!sheet.buttons.undoEnabled
                    onClicked: sheet.tidier.undoRefining()
                }
                StyledButton {
                    objectName: "done"
                    visible: !!sheet.buttons.applied
                    buttonStyle: "ghost"
                    text: "Done"
                    onClicked: sheet.dismissed()
                }
            }
        }
    }
}
