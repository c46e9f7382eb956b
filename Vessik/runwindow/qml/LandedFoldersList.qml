import QtQuick
import QtQuick.Controls
import Vessik.Look
import Vessik.RunWindow

// Where the run's files went on the first copy: a heading naming the copy and the folders, a row
// per folder (five unless expanded) and the control that shows all or fewer. `folders` is the
// run's filedFolders ([{folder, files, newCount}]).
Column {
    id: list
    property string label: ""
    property var folders: []
    property bool expanded: false
    signal toggle()
    signal open(string folder)

    readonly property int count: folders ? folders.length : 0
    readonly property var shown: expanded ? folders : folders.slice(0, 5)
    readonly property bool scrolls: HandBackRules.foldersScroll(expanded, count,
                                                                DeskEnvironment.drawsScrollContent)
    spacing: 4

    Text {
        objectName: "landedHeading"
        // A long drive name wraps rather than running past the column.
        width: list.width
        wrapMode: Text.Wrap
        text: HandBackRules.landedHeading(list.label, list.count)
        font: Type.font("JetBrainsMono-SemiBold", 10, 1.9)
        color: Colors.inkDim
        textFormat: Text.PlainText
    }
    Component {
        id: rowsComponent
        Column {
            id: rows
            width: parent ? parent.width : list.width
            spacing: 4
            Repeater {
                model: list.shown
                LandedFolderRow {
                    required property var modelData
                    width: rows.width
                    folder: modelData.folder
                    count: modelData.files
                    newCount: modelData.newCount
                    onOpen: list.open(modelData.folder)
                }
            }
        }
    }
    Loader {
        objectName: "landedRows"
        active: !list.scrolls
        visible: active
        width: list.width
        sourceComponent: rowsComponent
    }
    // The scrolling rows leave the bar its own gutter, so it never covers a row's "Open".
    Flickable {
        objectName: "landedRowsScrolling"
        visible: list.scrolls
        width: list.width
        height: list.scrolls ? Math.min(165, scrolled.implicitHeight) : 0
        contentHeight: scrolled.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: VessikScrollBar {
            id: foldersBar
            objectName: "landedScrollBar"
            policy: ScrollBar.AlwaysOn
        }
        Loader {
            id: scrolled
            active: list.scrolls
            width: list.width - foldersBar.gutter
            sourceComponent: rowsComponent
        }
    }
    AbstractButton {
        objectName: "showAllFolders"
        visible: list.count > 5
        topPadding: 4
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: label.text
        onClicked: list.toggle()
        contentItem: Row {
            spacing: 4
            Text {
                id: label
                text: HandBackRules.showAllFolders(list.expanded, list.count)
                textFormat: Text.PlainText
                font: Type.caption
                color: Colors.brassInk
                Accessible.ignored: true
            }
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                width: 11
                height: 11
                name: list.expanded ? "chevron.up" : "chevron.down"
                size: 9
                color: Colors.brassInk
                Accessible.ignored: true
            }
        }
        background: Item {}
    }
}
