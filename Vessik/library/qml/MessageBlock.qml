import QtQuick
import Vessik.Look

// A page's message: symbol, title and body, centred, at most 420 points wide, and an action
// button under it (its data goes to `action`).
Item {
    id: block
    property string symbol
    property string title
    property string body
    default property alias action: actionHolder.data

    Column {
        anchors.centerIn: parent
        width: Math.min(420, block.width)
        spacing: 8
        Symbol {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 60
            height: 60
            name: block.symbol
            size: 44
            weight: Font.Light
            color: Colors.inkDim
        }
        Text {
            width: parent.width
            text: block.title
            textFormat: Text.PlainText
            font: Type.font("system", 22, 0, Font.DemiBold)
            color: Colors.ink
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            bottomPadding: 12
            text: block.body
            textFormat: Text.PlainText
            font: Type.font("system", 15)
            color: Colors.inkDim
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item {
            id: actionHolder
            anchors.horizontalCenter: parent.horizontalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
    }
}
