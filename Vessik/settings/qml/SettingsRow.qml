import QtQuick
import QtQuick.Layouts
import Vessik.Look

// One card row of a pane: an icon tile, the title over a wrapping detail, and the pane's own
// control at the trailing end. The row is one accessible group; its control stays reachable
// on its own inside it.
Item {
    id: row
    property string symbol
    property string title
    property string detail
    default property alias trailing: trailingSlot.data

    implicitWidth: layout.implicitWidth + 36
    implicitHeight: Math.max(layout.implicitHeight, 40) + 32
    Accessible.role: Accessible.Grouping
    Accessible.name: title

    RoundedBox {
        anchors.fill: parent
        radius: 12
        color: Colors.surface
        borderColor: Colors.hairline
        borderWidth: 1
    }
    RowLayout {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        Item {
            implicitWidth: 40
            implicitHeight: 40
            Layout.alignment: Qt.AlignVCenter
            Accessible.ignored: true
            RoundedBox {
                anchors.fill: parent
                radius: 8
                color: Colors.surfaceRaised
            }
            Symbol {
                anchors.centerIn: parent
                name: row.symbol
                size: 15
                color: Colors.inkDim
            }
        }
        Column {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2
            Text {
                width: parent.width
                text: row.title
                textFormat: Text.PlainText
                font: Type.bodyStrong
                color: Colors.ink
                wrapMode: Text.WordWrap
            }
            Text {
                objectName: "rowDetail"
                width: parent.width
                text: row.detail
                textFormat: Text.PlainText
                font: Type.caption
                color: Colors.inkDim
                wrapMode: Text.WordWrap
            }
        }
        Item {
            Layout.minimumWidth: 12
            Layout.preferredWidth: 12
        }
        Item {
            id: trailingSlot
            Layout.alignment: Qt.AlignVCenter
            // Sized by the shown control: a pane may keep several and show one.
            implicitWidth: {
                let w = 0
                for (let i = 0; i < children.length; ++i)
                    if (children[i].visible)
                        w = Math.max(w, children[i].implicitWidth)
                return w
            }
            implicitHeight: {
                let h = 0
                for (let i = 0; i < children.length; ++i)
                    if (children[i].visible)
                        h = Math.max(h, children[i].implicitHeight)
                return h
            }
        }
    }
}
