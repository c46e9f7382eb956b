import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Vessik.Look
import Vessik.FrontDesk

// Sorting and tidying a folder: the drop zone or the first look with its two choices, what a
// sort or tidy under way is doing, and the newest sorts and tidies.
Column {
    id: panel
    property var deskView   // the screen: its flags, its desk and its actions
    readonly property var screen: deskView.screen
    readonly property var sorter: deskView.sorter
    readonly property var tidier: deskView.tidier
    readonly property bool lookedShown: deskView.looked !== null && deskView.looked !== undefined
    readonly property var sortStatus: sorter && sorter.statusLine ? sorter.statusLine : null
    readonly property bool tidyStatusShown: !!tidier && (tidier.isBusy || tidier.stage === "plan")
    readonly property var sorts: sorter && sorter.sorts ? sorter.sorts : []
    readonly property var rows: DeskScreenRules.recentRows(sorts, tidier ? tidier.recents : [])
    readonly property var seeAll: DeskScreenRules.seeAllSortedTitle(sorts.length)
    spacing: 12

    function lookAt(path) {
        deskView.looking = true
        panel.screen.lookAt(path)
    }

    Column {
        width: panel.width
        spacing: 4
        Text {
            text: "Sort or tidy a folder"
            font: Type.bodyStrong
            color: Colors.ink
        }
        Text {
            width: parent.width
            text: "Drop a drive or folder. I'll look first, then you choose: collections for your "
                  + "editor, or real folders by date."
            textFormat: Text.PlainText
            font: Type.small
            color: Colors.inkDim
            wrapMode: Text.Wrap
        }
    }
    DropZone {
        objectName: "dropZone"
        visible: !panel.lookedShown
        width: panel.width
        targeted: panel.deskView.dropTargeted
        onTargetedChanged: panel.deskView.dropTargeted = targeted
        looking: panel.deskView.looking
        waiting: panel.deskView.someoneWaiting
        acceptsDrops: !panel.deskView.drawsScrollContent
        choose: function () { chooser.open() }
        drop: function (path) { panel.lookAt(path) }
    }
    LookCard {
        objectName: "lookCard"
        visible: panel.lookedShown
        width: panel.width
        look: panel.lookedShown ? panel.deskView.looked : ({})
        waiting: panel.deskView.someoneWaiting
        chooseAnother: function () { panel.deskView.looked = null }
        tidy: function () {
            const url = panel.deskView.looked.url
            panel.deskView.looked = null
            panel.screen.tidyLooked(url)
        }
        sort: function () {
            const url = panel.deskView.looked.url
            panel.deskView.looked = null
            panel.screen.sortLooked(url)
        }
    }
    AbstractButton {
        objectName: "sortStatus"
        visible: panel.sortStatus !== null
        width: panel.width
        implicitHeight: sortRow.implicitHeight
        Accessible.name: panel.sortStatus || ""
        onClicked: panel.deskView.showFolderSort = true
        contentItem: Row {
            id: sortRow
            spacing: 6
            Symbol {
                objectName: "sortSymbol"
                name: "square.grid.3x2"
                size: 13
                color: Colors.ink
            }
            Text {
                objectName: "sortStatusText"
                width: panel.width - 19
                text: panel.sortStatus || ""
                textFormat: Text.PlainText
                font: Type.caption
                color: Colors.ink
                wrapMode: Text.Wrap
            }
        }
    }
    AbstractButton {
        objectName: "tidyStatus"
        visible: panel.tidyStatusShown
        width: panel.width
        implicitHeight: tidyRow.implicitHeight
        readonly property string line: panel.tidier
                                        ? DeskScreenRules.tidyStatusLine(panel.tidier.stage,
                                                                         panel.tidier.sourceName,
                                                                         panel.tidier.carrying)
                                        : ""
        Accessible.name: line
        onClicked: panel.screen.openTidy()
        contentItem: Row {
            id: tidyRow
            spacing: 6
            Symbol {
                name: "folder.badge.gearshape"
                size: 13
                color: Colors.ink
            }
            Text {
                objectName: "tidyStatusText"
                width: panel.width - 19
                text: parent.parent.line
                textFormat: Text.PlainText
                font: Type.caption
                color: Colors.ink
                wrapMode: Text.Wrap
            }
        }
    }
    Column {
        objectName: "recentList"
        visible: panel.rows.length > 0
        width: panel.width
        RowLayout {
            width: parent.width
            Text {
                Layout.alignment: Qt.AlignBaseline
                text: "RECENT"
                font: Type.font("JetBrainsMono-SemiBold", 10, 1.9)
                color: Colors.inkDim
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
            StyledButton {
                objectName: "seeAllSorted"
                visible: panel.seeAll !== null && panel.seeAll !== undefined
                buttonStyle: "quiet"
                text: visible ? panel.seeAll : ""
                contentItem: Text {
                    text: parent.text
                    textFormat: Text.PlainText
                    font: Type.font("system", 12, 0, Font.DemiBold)
                    color: Colors.brassInk
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: panel.screen.showSorted("")
            }
        }
        Item { width: 1; height: 6 }
        Repeater {
            model: panel.rows.slice(0, 3)
            Column {
                required property var modelData
                objectName: "recent:" + modelData.id
                width: panel.width
                Rectangle {
                    width: parent.width
                    height: 1
                    color: Colors.hairline
                }
                RecentRow {
                    width: parent.width
                    recent: parent.modelData
                    open: function () {
                        const row = parent.modelData
                        const path = row.id.substring(1)
                        if (row.kind === "sorted")
                            panel.screen.openRecentSort(path)
                        else
                            panel.screen.openRecentTidy(path)
                    }
                }
            }
        }
    }

    FolderDialog {
        id: chooser
        title: "Pick a folder or a drive. Vessik has a first look, then you choose Sort or Tidy. "
               + "Nothing moves."
        acceptLabel: "Look Inside"
        currentFolder: DeskScreenRules.desktopFolder()
        modality: Qt.ApplicationModal
        onAccepted: {
            if (selectedFolder.toString() !== "")
                panel.lookAt(decodeURIComponent(selectedFolder.toString().replace(/^file:\/\//,
                                                                                  "")))
        }
    }
}
