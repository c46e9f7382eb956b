import QtQuick
import Vessik.Look

// The dashed outline of a thing not there yet, with a symbol and a short text. Draws no fill
// and reacts to nothing; wrap it in a button to make it clickable.
Item {
    id: slot
    property string symbol: "plus"
    property string text: ""
    property real radius: 12
    property bool vertical: false

    Accessible.role: Accessible.StaticText
    Accessible.name: slot.text

    RoundedBox {
        anchors.fill: parent
        radius: slot.radius
        borderColor: Colors.lineStrong
        borderWidth: 1.5
        dashOn: 6
        dashOff: 5
    }
    Grid {
        anchors.centerIn: parent
        columns: slot.vertical ? 1 : 2
        spacing: slot.vertical ? 10 : 8
        horizontalItemAlignment: Grid.AlignHCenter
        verticalItemAlignment: Grid.AlignVCenter
        Accessible.ignored: true

        Symbol {
            name: slot.symbol
            size: slot.vertical ? 22 : 15
            color: Colors.inkDim
        }
        Text {
            readonly property real room: Math.max(0, slot.width - 48
                                                  - (slot.vertical ? 0 : 15 + 8 + 4))
            width: Math.min(implicitWidth, room)
            text: slot.text
            textFormat: Text.PlainText
            font: Type.smallStrong
            color: Colors.inkDim
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
