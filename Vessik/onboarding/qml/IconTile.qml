import QtQuick
import Vessik.Look

// A symbol centred on a 40 × 40 rounded tile.
Item {
    property string symbol
    implicitWidth: 40
    implicitHeight: 40
    Accessible.ignored: true
    RoundedBox {
        anchors.fill: parent
        radius: 10
        color: Colors.surfaceRaised
    }
    Symbol {
        anchors.centerIn: parent
        name: parent.symbol
        size: 17
        color: Colors.ink
    }
}
