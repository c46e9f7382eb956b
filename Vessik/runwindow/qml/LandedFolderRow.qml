import QtQuick
import Vessik.Look
import Vessik.RunWindow

// A folder the run's files landed in: its path (the end kept when cut), how many of the run's
// files are there and how many are new, and "Open". A double click opens it too; a single click
// does nothing. Narrower than one line needs, the count goes under the path, both beside "Open".
Item {
    id: row
    property string folder: ""
    property int count: 0
    property var newCount: undefined
    // The pointer is over the row.
    property bool hovering: false
    signal open()

    readonly property real oneLineWidth: folderIcon.width + 6 + 60 + 6 + countText.implicitWidth
                                         + 6 + reveal.implicitWidth + 12
    readonly property bool stacked: width < oneLineWidth
    // The path's line and, stacked, the count's under it.
    readonly property real textHeight: folderText.implicitHeight
                                       + (stacked ? 2 + countText.implicitHeight : 0)

    implicitWidth: oneLineWidth
    implicitHeight: Math.max(textHeight, reveal.implicitHeight) + 8
    Accessible.role: Accessible.Grouping
    Accessible.name: HandBackRules.folderShown(folder) + ", " + countText.text

    RoundedBox {
        anchors.fill: parent
        radius: 8
        color: row.hovering ? Colors.surfaceRaised : "transparent"
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onEntered: row.hovering = true
        onExited: row.hovering = false
        onDoubleClicked: row.open()
    }
    Symbol {
        id: folderIcon
        x: 6
        y: folderText.y + (folderText.height - height) / 2
        width: 13
        height: 13
        name: "folder"
        size: 11
        color: Colors.brassInk
        Accessible.ignored: true
    }
    Text {
        id: folderText
        objectName: "landedFolderPath"
        x: folderIcon.x + folderIcon.width + 6
        y: (row.height - row.textHeight) / 2
        width: Math.max(1, (row.stacked ? reveal.x : countText.x) - 6 - x)
        text: HandBackRules.folderShown(row.folder)
        font: Type.font("JetBrainsMono-Regular", 11)
        color: Colors.ink
        // A long path loses its head: the folder the files are in stays in sight.
        elide: Text.ElideLeft
        maximumLineCount: 1
        LayoutCheck.mayOverflow: true
        textFormat: Text.PlainText
        Accessible.ignored: true
    }
    Text {
        id: countText
        objectName: "landedFolderCount"
        x: row.stacked ? folderText.x : reveal.x - 6 - width
        y: row.stacked ? folderText.y + folderText.height + 2 : (row.height - height) / 2
        width: row.stacked ? Math.max(1, reveal.x - 6 - folderText.x) : implicitWidth
        text: HandBackRules.folderCountLine(row.count, row.newCount)
        font: Type.caption
        color: Colors.inkDim
        elide: Text.ElideRight
        maximumLineCount: 1
        LayoutCheck.mayOverflow: true
        textFormat: Text.PlainText
        Accessible.ignored: true
    }
    RowRevealButton {
        id: reveal
        x: row.width - 6 - width
        anchors.verticalCenter: parent.verticalCenter
        title: "Open"
        label: HandBackRules.folderOpenLabel(row.folder)
        onClicked: row.open()
    }
}
