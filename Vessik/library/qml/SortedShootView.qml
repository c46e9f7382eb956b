import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Vessik.Library
import Vessik.Look
import Vessik.RunWindow
import Vessik.Sharing

// One sorted folder: a header with its title, summary and the reassurance that nothing moved,
// the search field and the share, export and editor controls; below it a row per visible
// collection (or the notice that the drive is away); the tray of checked files while anything is
// checked; and the preview window. Keys: Space previews, Escape clears the checks, Ctrl+A checks
// every file that passes the search, Ctrl+F searches. The view keeps only its focus; everything
// else is read from and written to the folder's model.
Item {
    id: view
    property var model
    readonly property bool searching: searchField.activeFocus
    readonly property bool drawsScrollContent: DeskEnvironment.drawsScrollContent

    readonly property bool ready: model !== null && model !== undefined
    readonly property string windowTitle: ready ? FolderViewWords.windowTitle(model.title) : ""
    readonly property int checkedCount: ready ? model.checkedCount : 0
    readonly property bool anyChecked: checkedCount > 0
    readonly property bool hasRoot: ready && model.hasRoot
    readonly property string query: ready ? model.query : ""
    readonly property var rows: ready ? model.rows : null
    readonly property string resultsLine:
        ready ? FolderViewWords.resultsLine(model.query, model.matchCount) : ""
    readonly property var share:
        FolderViewWords.shareButton(ready && model.shareClipFile !== "", ready && model.makingClip)
    readonly property bool hasFinalCut: ready && model.hasFinalCut()
    // 0 without checks, 1 with: the tray and the band below the list follow it together.
    property real trayShown: anyChecked ? 1 : 0
    Behavior on trayShown {
        enabled: !ReduceMotion.on
        NumberAnimation {
            duration: Motions.settle
            easing.type: Easing.BezierSpline
            easing.bezierCurve: Motions.settleCurve
        }
    }
    readonly property real band: 20 + 90 * trayShown
    readonly property alias searchField: searchField
    readonly property alias list: list

    focus: true
    activeFocusOnTab: true
    Component.onCompleted: forceActiveFocus()
    onVisibleChanged: if (visible) forceActiveFocus()

    Binding {
        target: view.Window.window
        property: "title"
        value: view.windowTitle
        when: view.visible && view.ready && view.Window.window !== null
        restoreMode: Binding.RestoreBindingOrValue
    }
    // The drive may go while the folder is open.
    Connections {
        target: view.Window.window
        ignoreUnknownSignals: true
        function onActiveChanged() { if (view.ready && view.Window.window.active) view.model.checkDrive() }
    }

    // Keys a focused text field leaves alone come here.
    Keys.onPressed: (event) => {
        if (!view.ready)
            return
        const command = (event.modifiers & Qt.ControlModifier) !== 0
        if (event.key === Qt.Key_Space && !command) {
            view.model.togglePreview()
            event.accepted = true
        } else if (event.key === Qt.Key_Escape && view.model.checkedCount > 0) {
            view.model.clearChecked()
            event.accepted = true
        } else if (event.key === Qt.Key_A && command) {
            view.model.checkAllVisible()
            event.accepted = true
        } else {
            event.accepted = false
        }
    }
    Shortcut {
        sequence: "Ctrl+F"
        enabled: view.visible && !view.drawsScrollContent
        onActivated: searchField.forceActiveFocus()
    }

    Rectangle {
        anchors.fill: parent
        color: Colors.canvas
    }

    // ---- The header ----------------------------------------------------------------------------
    Item {
        id: header
        objectName: "header"
        width: view.width
        // One row when it all fits at the title's natural width, else two.
        readonly property real oneRowWidth: titleBlock.naturalWidth + 20 + 16 + 20 + searchBox.width
                                            + 20 + controls.oneRowWidth
        readonly property bool oneRow: oneRowWidth <= width - 40
        // In two rows, the search field and the controls share the second row while they fit
        // beside each other; a page narrower still gives the controls a row of their own, so
        // nothing is drawn over the field.
        readonly property bool sharedRow: searchBox.width + 16 + controls.twoRowWidth <= width - 40
        readonly property real secondRowY: titleBlock.y + titleBlock.height + 16
        readonly property real secondRowHeight: sharedRow ? Math.max(controls.height, searchBox.height)
                                                          : searchBox.height + 12 + controls.height
        height: 28 + (oneRow ? Math.max(titleBlock.height, controls.height, searchBox.height)
                             : titleBlock.height + 16 + secondRowHeight)
                + 16

        Column {
            id: titleBlock
            objectName: "titleBlock"
            readonly property real naturalWidth: Math.max(summary.implicitWidth,
                                                          titleLine.implicitWidth,
                                                          stillRow.implicitWidth)
            x: 20
            y: header.oneRow ? 28 + header.height - 16 - 28 - height : 28
            width: header.oneRow ? naturalWidth : Math.min(naturalWidth, header.width - 40)
            spacing: 6
            Text {
                id: summary
                width: parent.width
                text: view.ready ? view.model.summaryLine : ""
                textFormat: Text.PlainText
                font: Type.font("JetBrainsMono-SemiBold", 10, 1.4)
                color: Colors.inkDim
                elide: Text.ElideRight
            }
            Text {
                id: titleLine
                objectName: "titleLine"
                width: parent.width
                text: view.windowTitle
                textFormat: Text.PlainText
                font: Type.font("system", 34, 0, Font.DemiBold)
                color: Colors.ink
                // One line: a long title is cut at its end.
                elide: Text.ElideRight
                maximumLineCount: 1
                LayoutCheck.mayOverflow: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Row {
                id: stillRow
                spacing: 8
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 14
                    height: 14
                    name: "checkmark"
                    size: 12
                    weight: Font.DemiBold
                    color: Colors.okGreen
                    Accessible.ignored: true
                }
                Text {
                    id: stillText
                    anchors.verticalCenter: parent.verticalCenter
                    // Wraps on a narrow page so the link after it stays in view. The line's own
                    // width is measured unwrapped: a wrapped text's implicit width can follow its
                    // width (a long name broken anywhere), and the two would chase each other.
                    width: Math.max(0, Math.min(stillWidth.implicitWidth,
                                                header.width - 40 - 14 - 8 - 8
                                                - showInFolder.implicitWidth))
                    text: "Your files haven't moved. " + (view.ready ? view.model.stillThereLine : "")
                    textFormat: Text.PlainText
                    font: Type.font("system", 13)
                    color: Colors.inkDim
                    wrapMode: Text.Wrap
                    Text {
                        id: stillWidth
                        visible: false
                        text: stillText.text
                        textFormat: Text.PlainText
                        font: stillText.font
                    }
                }
                TextLink {
                    id: showInFolder
                    objectName: "showInFolder"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Show in the file manager"
                    onActivated: if (view.ready) view.model.showInFinder()
                }
            }
        }

        // The search field.
        Rectangle {
            id: searchBox
            objectName: "searchBox"
            x: header.oneRow ? controls.x - 20 - width : 20
            y: header.oneRow ? header.height - 16 - height
               : header.sharedRow ? header.secondRowY + (header.secondRowHeight - height) / 2
               : header.secondRowY
            readonly property string prompt: "Find clips: cafe, sky, a file name"
            width: 280
            height: 38
            radius: 8
            color: Colors.canvas
            border.width: 1
            border.color: view.searching ? Colors.brass : Colors.lineStrong
            Symbol {
                id: glass
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                name: "magnifyingglass"
                size: 13
                color: Colors.inkDim
                Accessible.ignored: true
            }
            TextField {
                id: searchField
                objectName: "searchField"
                visible: !view.drawsScrollContent
                x: glass.x + glass.width + 8
                anchors.verticalCenter: parent.verticalCenter
                width: searchBox.width - x - 12 - (clear.visible ? clear.width + 8 : 0)
                background: null
                padding: 0
                color: Colors.ink
                font: Type.font("system", 15)
                text: view.query
                onTextEdited: if (view.ready) view.model.query = text
                // Return ends the search's focus; the view takes the keys again.
                onAccepted: view.forceActiveFocus()
                Accessible.name: "Find clips"
            }
            // The prompt while the field is empty (and the query, drawn plain). The prompt is read
            // whole: in a system font wider than the design's it steps down in size to fit the
            // field's 280 points rather than lose its end.
            Text {
                id: searchText
                objectName: "searchText"
                readonly property bool prompting: view.drawsScrollContent
                    ? view.query === ""
                    : searchField.text === "" && searchField.preeditText === ""
                visible: view.drawsScrollContent || prompting
                x: searchField.x
                anchors.verticalCenter: parent.verticalCenter
                width: searchField.width
                height: searchField.height
                verticalAlignment: Text.AlignVCenter
                text: prompting ? searchBox.prompt : view.query
                color: prompting ? Colors.inkDim : Colors.ink
                font: Type.font("system", 15)
                fontSizeMode: prompting ? Text.HorizontalFit : Text.FixedSize
                minimumPixelSize: 12
                elide: prompting ? Text.ElideNone : Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
                Accessible.ignored: true
            }
            Symbol {
                id: clear
                objectName: "clearSearch"
                visible: view.query !== ""
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                name: "xmark.circle.fill"
                size: 13
                color: Colors.inkDim
                activeFocusOnTab: visible
                Accessible.role: Accessible.Button
                Accessible.name: "Clear search"
                Accessible.onPressAction: view.model.query = ""
                Keys.onSpacePressed: view.model.query = ""
                TapHandler { onTapped: view.model.query = "" }
            }
        }

        // Share, export and the editor.
        Row {
            id: controls
            objectName: "controls"
            function widthAt(gap) {
                return shareButton.implicitWidth + gap + exportButton.implicitWidth
                       + (finalCutButton.visible ? gap + finalCutButton.implicitWidth : 0)
            }
            readonly property real oneRowWidth: widthAt(20)
            readonly property real twoRowWidth: widthAt(12)
            spacing: header.oneRow ? 20 : 12
            x: header.oneRow || header.sharedRow ? header.width - 20 - width : 20
            y: header.oneRow ? header.height - 16 - height
               : header.sharedRow ? header.secondRowY + (header.secondRowHeight - height) / 2
               : header.secondRowY + searchBox.height + 12
            GhostButton {
                id: shareButton
                objectName: "shareButton"
                anchors.verticalCenter: parent.verticalCenter
                text: view.share.label
                enabled: view.share.enabled
                leftPadding: 18 + 22
                rightPadding: 18
                VessikToolTip {
                    visible: parent.hovered
                    text: view.share.help
                }
                Symbol {
                    x: 18
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    name: "film"
                    size: 13
                    color: Colors.ink
                    opacity: shareButton.enabled ? 1 : 0.5
                    Accessible.ignored: true
                }
                onClicked: {
                    if (!view.ready)
                        return
                    if (view.model.shareClipFile === "")
                        view.model.makeShareClip()
                    else
                        view.model.requestShare()
                }
                // The share menu, once the clip exists. It comes a turn of the event loop after
                // the clip, when the model's request for the new clip is in, and counts requests
                // from there: the menu opens on the next press, never by itself.
                Loader {
                    id: pickerLoader
                    objectName: "sharePickerLoader"
                    readonly property bool clipMade: view.ready && view.model.shareClipFile !== ""
                    property bool due: false
                    property int base: 0
                    function arm() {
                        base = view.ready ? view.model.shareRequest : 0
                        due = clipMade
                    }
                    onClipMadeChanged: if (clipMade) Qt.callLater(arm); else due = false
                    Component.onCompleted: arm()
                    anchors.fill: parent
                    active: due
                    sourceComponent: SharePicker {
                        objectName: "sharePicker"
                        request: view.model.shareRequest - pickerLoader.base
                        items: [view.model.shareClipFile]
                        saves: {
                            const list = [{ "title": "Save Video…", "symbol": "film",
                                            "file": view.model.shareClipFile, "folder": "movies" }]
                            if (view.model.shareStillFile !== "")
                                list.push({ "title": "Save Picture…", "symbol": "photo",
                                            "file": view.model.shareStillFile,
                                            "folder": "pictures" })
                            return list
                        }
                    }
                }
            }
            StyledButton {
                id: exportButton
                objectName: "exportButton"
                anchors.verticalCenter: parent.verticalCenter
                buttonStyle: "ghost"
                leftPadding: 16
                rightPadding: 16
                font: Type.font("system", 15)
                text: FolderViewWords.exportLabel(view.checkedCount)
                VessikToolTip {
                    visible: parent.hovered && !exportMenu.visible
                    text: "A file your editor imports, with a bin or keyword collection for each row. Nothing is copied."
                }
                onClicked: exportMenu.open()
                VessikMenu {
                    id: exportMenu
                    objectName: "exportMenu"
                    y: exportButton.height
                    VessikMenuItem {
                        objectName: "exportFcpxml"
                        text: "Save for Final Cut or Resolve (.fcpxml)…"
                        onTriggered: view.model.exportProject(false)
                    }
                    VessikMenuItem {
                        objectName: "exportXmeml"
                        text: "Save for Premiere or Resolve (.xml)…"
                        onTriggered: view.model.exportProject(true)
                    }
                }
            }
            PrimaryButton {
                id: finalCutButton
                objectName: "finalCutButton"
                anchors.verticalCenter: parent.verticalCenter
                visible: view.hasFinalCut
                text: FolderViewWords.finalCutLabel(view.checkedCount)
                VessikToolTip {
                    visible: parent.hovered
                    text: "Each row becomes a keyword collection in Final Cut. The footage is linked where it is."
                }
                onClicked: view.model.openInFinalCut()
            }
        }
    }
    Rectangle {
        id: rule
        y: header.height
        width: parent.width
        height: 1
        color: Colors.hairline
    }

    // ---- The body ------------------------------------------------------------------------------
    Item {
        id: body
        y: rule.y + 1
        width: parent.width
        height: parent.height - y

        // The drive is away.
        Column {
            objectName: "unplugged"
            visible: view.ready && !view.hasRoot
            anchors.centerIn: parent
            width: Math.min(parent.width - 40, implicitWidth)
            spacing: 8
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, body.width - 40)
                text: view.ready ? view.model.unpluggedLine : ""
                textFormat: Text.PlainText
                font: Type.font("system", 15, 0, Font.DemiBold)
                color: Colors.ink
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, body.width - 40)
                text: "Plug it in and open the shoot again. Its collections are saved on the drive."
                font: Type.font("system", 13)
                color: Colors.inkDim
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
        }

        // Rows are built as they scroll into view.
        ListView {
            id: list
            objectName: "rows"
            visible: view.hasRoot && !view.drawsScrollContent
            anchors.fill: parent
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: visible ? view.rows : null
            header: ResultsLine { width: list.width }
            delegate: RowAndRule {
                width: list.width
                visibleTop: list.contentY - y
                visibleBottom: list.contentY - y + list.height
            }
            footer: Item { width: list.width; height: view.band }
            ScrollBar.vertical: VessikScrollBar {}
        }
        // Laid out whole and cut at the bottom when drawn plain.
        ScrollOrPlain {
            objectName: "plainRows"
            visible: view.hasRoot && view.drawsScrollContent
            anchors.fill: parent
            plain: true
            Column {
                width: parent.width
                ResultsLine { width: parent.width }
                Repeater {
                    model: view.hasRoot && view.drawsScrollContent ? view.rows : null
                    RowAndRule { width: parent.width }
                }
                Item { width: 1; height: view.band }
            }
        }
    }

    SortTray {
        id: tray
        objectName: "tray"
        // Spans the view, 16 points in from each side.
        x: 16
        y: parent.height - 16 - height + (1 - view.trayShown) * (height + 16)
        width: parent.width - 32
        model: view.model
        opacity: view.trayShown
        visible: view.trayShown > 0
    }

    FilePreview {
        model: view.model
    }

    FileDialog {
        id: exportDialog
        fileMode: FileDialog.SaveFile
        onAccepted: view.model.answerExport(decodeURIComponent(selectedFile.toString().replace(/^file:\/\//, "")))
        onRejected: view.model.cancelExport()
    }
    Connections {
        target: view.ready ? view.model : null
        function onExportAsked(name, folder, title) {
            exportDialog.title = title
            if (folder !== "")
                exportDialog.currentFolder = "file://" + folder
            exportDialog.selectedFile = (folder !== "" ? "file://" + folder + "/" : "")
                                        + encodeURIComponent(name)
            exportDialog.open()
        }
    }

    component ResultsLine: Item {
        visible: view.query !== ""
        height: visible ? line.implicitHeight + 12 : 0
        Text {
            id: line
            objectName: "resultsLine"
            x: 20
            y: 12
            width: parent.width - 40
            text: view.resultsLine
            font: Type.font("system", 13)
            color: Colors.inkDim
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
    }

    // A row of the folder's row list; the item stays while its collection stays visible.
    component RowAndRule: Column {
        id: rowAndRule
        required property var model
        property alias visibleTop: collectionRow.visibleTop
        property alias visibleBottom: collectionRow.visibleBottom
        CollectionRow {
            id: collectionRow
            objectName: "row:" + collectionRow.rowID
            width: parent.width
            height: implicitHeight
            model: view.model
            row: rowAndRule.model
        }
        Rectangle { width: parent.width; height: 1; color: Colors.hairline }
    }

    component TextLink: Text {
        id: link
        textFormat: Text.PlainText
        signal activated()
        font: Type.font("system", 13)
        color: Colors.brassInk
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: activated()
        Keys.onSpacePressed: (event) => { activated(); event.accepted = true }
        TapHandler { onTapped: link.activated() }
    }
}
