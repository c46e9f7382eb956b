import QtQuick
import QtQuick.Layouts
import Vessik.Look

// A row of an onboarding list: icon tile, title over a wrapping detail, then the caller's trailing
// item; a hairline along the bottom unless it is the last row.
Item {
    id: row
    property string symbol
    property string title
    property string detail
    property bool last: false
    property Component trailing: null
    readonly property Item trailingItem: trailingLoader.item

    width: parent ? parent.width : implicitWidth
    implicitWidth: layout.implicitWidth
    implicitHeight: layout.implicitHeight + 32

    RowLayout {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14
        IconTile {
            symbol: row.symbol
            Layout.alignment: Qt.AlignVCenter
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
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                text: row.detail
                textFormat: Text.PlainText
                font: Type.small
                color: Colors.inkDim
                wrapMode: Text.WordWrap
            }
        }
        Loader {
            id: trailingLoader
            Layout.alignment: Qt.AlignVCenter
            sourceComponent: row.trailing
            active: row.trailing !== null
        }
    }
    Rectangle {
        visible: !row.last
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Colors.hairline
    }
}
