import QtQuick
import Vessik.Look
import Vessik.RunWindow

// One file worth a look: the reason's symbol, the file's name (cut in the middle) over the
// reason, and "Show". A double click shows it too.
Item {
    id: row
    property var flag: ({})
    signal reveal()

    readonly property string fileName: HandBackRules.flagFileName(flag.path || "")
    readonly property string reason: HandBackRules.flagTitle(flag.reason || "", flag.detail || "")
    implicitHeight: Math.max(texts.implicitHeight, show.implicitHeight)
    Accessible.role: Accessible.Grouping
    Accessible.name: fileName + ", " + reason

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onDoubleClicked: row.reveal()
    }
    Symbol {
        id: icon
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 14
        name: HandBackRules.flagSymbol(row.flag.reason || "")
        size: 12
        color: Colors.brassInk
        Accessible.ignored: true
    }
    Column {
        id: texts
        x: icon.width + 8
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, show.x - 8 - x)
        Text {
            width: parent.width
            text: row.fileName
            font: Type.font("JetBrainsMono-Regular", 11)
            color: Colors.ink
            elide: Text.ElideMiddle
            maximumLineCount: 1
            textFormat: Text.PlainText
            Accessible.ignored: true
        }
        Text {
            width: parent.width
            text: row.reason
            font: Type.caption
            color: Colors.inkDim
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            Accessible.ignored: true
        }
    }
    RowRevealButton {
        id: show
        x: row.width - width
        anchors.verticalCenter: parent.verticalCenter
        title: "Show"
        label: "Show " + row.fileName + " in the file manager"
        onClicked: row.reveal()
    }
}
