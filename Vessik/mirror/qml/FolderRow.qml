import QtQuick
import QtQuick.Controls
import Vessik.Look

// One folder a drive lacks files from: its name (cut by the column), and the count.
Item {
    id: row
    property string name: ""
    property string count: ""
    property string tip: ""
    readonly property font folderFont: Type.font("JetBrainsMono-Regular", 11)

    implicitHeight: 18
    Accessible.role: Accessible.StaticText
    Accessible.name: name + ", " + count

    Symbol {
        id: icon
        anchors.verticalCenter: parent.verticalCenter
        name: "folder"
        size: 12
        color: Colors.brassInk
        width: 14
        height: 14
        Accessible.ignored: true
    }
    Text {
        anchors.left: icon.right
        anchors.leftMargin: 4
        anchors.right: number.left
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        text: row.name
        textFormat: Text.PlainText
        font: row.folderFont
        color: Colors.ink
        elide: Text.ElideRight
        maximumLineCount: 1
        LayoutCheck.mayOverflow: true
        Accessible.ignored: true
    }
    Text {
        id: number
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: row.count
        textFormat: Text.PlainText
        font: row.folderFont
        color: Colors.inkDim
        Accessible.ignored: true
    }
    HoverHandler { id: hover }
    VessikToolTip {
        visible: hover.hovered && row.tip !== ""
        text: row.tip
    }
}
