import QtQuick
import Vessik.Look

// A figure and its caption on a raised tile, read as one element.
RoundedBox {
    id: tile
    property string value
    property string caption
    radius: 8
    color: Colors.surfaceRaised
    implicitHeight: figure.implicitHeight + 16
    Accessible.role: Accessible.StaticText
    Accessible.name: value + ", " + caption

    Figure {
        id: figure
        x: 8
        y: 8
        width: tile.width - 16
        value: tile.value
        caption: tile.caption
    }
}
