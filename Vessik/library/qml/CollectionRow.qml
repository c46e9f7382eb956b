import QtQuick
import QtQuick.Controls
import Vessik.Library
import Vessik.Look
import Vessik.RunWindow

// One collection of a sorted folder: its name (renamed in place), count line, where the name came
// from, the select and show-all buttons on the left; its files as tiles on the right, collapsed
// to a sideways strip of at most twelve or, expanded or while searching, a wrapping grid. Both
// build their tiles lazily. Everything is read from the folder's model; only the name field's
// text is the row's own while it is edited.
Item {
    id: collectionRow
    property var model
    // A row of model.rows, by its roles: rowID, name, namePart, countLine, source, other, total,
    // fileCount, allChecked (every visible file checked), and the file lists files (every visible
    // file) and strip (the first files the row shows collapsed, the same while searching).
    property var row: ({})
    // The part of the row the window shows, in the row's coordinates: the grid builds only the
    // tiles there. A row laid out whole passes an unbounded range.
    property real visibleTop: -Infinity
    property real visibleBottom: Infinity
    readonly property bool drawsScrollContent: DeskEnvironment.drawsScrollContent

    readonly property string rowID: row.rowID || ""
    readonly property int fileCount: row.fileCount || 0
    readonly property bool searching: !!model && model.query !== ""
    readonly property bool expanded: searching
                                     || (!!model && model.expandedIds.indexOf(rowID) >= 0)
    readonly property int shownCount: FolderViewWords.shownFileCount(fileCount, expanded)
    readonly property bool hasShowAll: FolderViewWords.rowHasShowAll(fileCount, searching)
    readonly property bool allChecked: !!row.allChecked
    readonly property string selectTitle: FolderViewWords.rowSelectTitle(fileCount, allChecked)
    readonly property string showAllTitle: FolderViewWords.rowShowAllTitle(fileCount, expanded)
    readonly property string namePart: row.namePart || ""
    readonly property alias nameField: nameField

    readonly property real tileHeight: 105 + 4 + nameMetrics.height + 4 + subtitleMetrics.height
    readonly property real filesX: 20 + 200 + 4

    implicitHeight: Math.max(left.implicitHeight, files.height) + 32

    FontMetrics { id: nameMetrics; font: Type.font("JetBrainsMono-Regular", 11) }
    FontMetrics { id: subtitleMetrics; font: Type.font("system", 12) }

    // Set only while the row's own button or tile expands or collapses it: that change moves
    // with the standard curve, a search's does not.
    property bool toggling: false
    function toggleExpanded() {
        if (!model)
            return
        toggling = true
        model.toggleExpanded(rowID)
        toggling = false
    }
    // Return or focus loss: a new name goes to the model (whose change brings it back here); blanks
    // or the same name put the shown name back.
    function commitName() {
        if (!model || !model.renameRow(rowID, nameField.text))
            nameField.text = namePart
    }
    onNamePartChanged: nameField.text = namePart

    Column {
        id: left
        x: 20
        y: 16 + 4
        width: 200
        spacing: 4

        Item {
            width: parent.width
            height: nameField.visible ? nameField.implicitHeight : nameText.implicitHeight
            TextField {
                id: nameField
                objectName: "nameField"
                visible: !collectionRow.row.other && !collectionRow.drawsScrollContent
                width: parent.width
                text: collectionRow.namePart
                placeholderText: "Name"
                placeholderTextColor: Colors.inkDim
                font: Type.font("system", 15, 0, Font.DemiBold)
                color: Colors.ink
                background: null
                padding: 0
                Accessible.name: text !== "" ? text : "Name"
                onAccepted: collectionRow.forceActiveFocus()
                onActiveFocusChanged: {
                    if (!activeFocus) {
                        collectionRow.commitName()
                        cursorPosition = 0
                    }
                }
                // A name longer than the field shows its start while no one edits it.
                onTextChanged: if (!activeFocus) cursorPosition = 0
                VessikToolTip {
                    visible: parent.hovered && !parent.activeFocus
                    text: "Click to rename. The files keep their names."
                }
            }
            Text {
                id: nameText
                objectName: "nameText"
                visible: !nameField.visible
                width: parent.width
                text: collectionRow.row.other ? (collectionRow.row.name || "") : collectionRow.namePart
                textFormat: Text.PlainText
                font: Type.font("system", 15, 0, Font.DemiBold)
                color: Colors.ink
                wrapMode: Text.Wrap
            }
        }
        Text {
            objectName: "countLine"
            width: parent.width
            text: collectionRow.row.countLine || ""
            textFormat: Text.PlainText
            font: Type.font("system", 12)
            color: Colors.inkDim
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            width: parent.width
            text: collectionRow.row.source || ""
            textFormat: Text.PlainText
            font: Type.font("system", 12)
            color: Colors.inkDim
            elide: Text.ElideRight
        }
        Item { width: 1; height: 2 }  // with the spacing, 6 points above the buttons
        LinkButton {
            objectName: "selectButton"
            text: collectionRow.selectTitle
            onActivated: if (collectionRow.model) collectionRow.model.toggleRow(collectionRow.rowID)
        }
        LinkButton {
            objectName: "showAllButton"
            visible: collectionRow.hasShowAll
            text: collectionRow.showAllTitle
            onActivated: collectionRow.toggleExpanded()
        }
    }

    // The files.
    Item {
        id: files
        objectName: "files"
        x: collectionRow.filesX
        y: 16
        width: collectionRow.width - x
        height: collectionRow.expanded ? grid.fullHeight + 8 : strip.height
        clip: growing.running
        Behavior on height {
            enabled: collectionRow.toggling && !ReduceMotion.on
            NumberAnimation {
                id: growing
                duration: Motions.settle
                easing.type: Easing.BezierSpline
                easing.bezierCurve: Motions.settleCurve
            }
        }

        // Collapsed: a strip of at most twelve tiles and the show-all tile.
        ScrollOrPlain {
            id: strip
            objectName: "strip"
            visible: !collectionRow.expanded
            axis: Qt.Horizontal
            plain: collectionRow.drawsScrollContent
            width: files.width
            height: collectionRow.tileHeight + 8 + (plain ? 0 : 12)
            Row {
                x: 4
                y: 4
                spacing: 12
                // Kept while searching, so the strip is there again when the search ends.
                Repeater {
                    model: collectionRow.row.strip || null
                    ClipTile {
                        required path
                        model: collectionRow.model
                        rowID: collectionRow.rowID
                    }
                }
                Item {
                    objectName: "showAllTile"
                    visible: collectionRow.shownCount < collectionRow.fileCount
                    width: 118
                    height: 105
                    Accessible.role: Accessible.Button
                    Accessible.name: label.text
                    Accessible.onPressAction: collectionRow.toggleExpanded()
                    activeFocusOnTab: visible
                    Keys.onSpacePressed: collectionRow.toggleExpanded()
                    RoundedBox {
                        anchors.fill: parent
                        radius: 6
                        borderColor: Colors.lineStrong
                        borderWidth: 1
                        dashOn: 4
                        dashOff: 3
                    }
                    Text {
                        id: label
                        anchors.centerIn: parent
                        text: "Show all " + collectionRow.fileCount
                        textFormat: Text.PlainText
                        font: Type.font("system", 12)
                        color: Colors.inkDim
                        Accessible.ignored: true
                    }
                    TapHandler { onTapped: collectionRow.toggleExpanded() }
                }
                Item { width: 20; height: 1 }
            }
        }

        // Expanded: a grid of 168-point columns. It builds only the tiles in the window's view: the
        // grid view covers that part of the full grid and scrolls to it.
        Item {
            id: gridArea
            visible: collectionRow.expanded
            x: 4
            y: 4
            width: files.width - 4 - 24
            height: grid.fullHeight
            GridView {
                id: grid
                objectName: "grid"
                readonly property int columns: Math.max(1, Math.floor((gridArea.width + 12) / cellWidth))
                readonly property real fullHeight:
                    Math.ceil(count / columns) * cellHeight
                readonly property real shownTop: Math.max(0, Math.min(fullHeight,
                    collectionRow.visibleTop - files.y - gridArea.y))
                readonly property real shownBottom: Math.max(shownTop, Math.min(fullHeight,
                    collectionRow.visibleBottom - files.y - gridArea.y))
                y: shownTop
                width: parent.width
                height: shownBottom - shownTop
                contentY: shownTop
                interactive: false
                cellWidth: 168 + 12
                cellHeight: collectionRow.tileHeight + 16
                cacheBuffer: 0
                model: collectionRow.expanded ? collectionRow.row.files || null : null
                delegate: ClipTile {
                    required path
                    model: collectionRow.model
                    rowID: collectionRow.rowID
                }
            }
        }
    }

    // A borderless text button in the accent ink.
    component LinkButton: Text {
        id: link
        textFormat: Text.PlainText
        signal activated()
        font: Type.font("system", 12)
        color: Colors.brassInk
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: activated()
        Keys.onSpacePressed: (event) => { activated(); event.accepted = true }
        TapHandler { onTapped: link.activated() }
    }
}
