import QtQuick
import Vessik.Look

// A memory card seen from the front: cut corner, gold contacts and a paper label with the
// name, the model line and one detail line, drawn by the kit's card painter (the share clip
// draws the same). 200 × 260 at `cardScale` 1; takes its scaled size.
Item {
    id: card
    property string name: ""
    property string model: ""
    property string details: ""
    property real cardScale: 1

    implicitWidth: 200 * cardScale
    implicitHeight: 260 * cardScale
    Accessible.role: Accessible.Graphic
    Accessible.name: "SD card labeled " + name

    CardFace {
        objectName: "face"
        width: 200
        height: 260
        anchors.centerIn: parent
        scale: card.cardScale
        name: card.name
        model: card.model
        details: card.details
        Accessible.ignored: true
    }
}
