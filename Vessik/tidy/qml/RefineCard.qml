import QtQuick
import Vessik.Look

// The refine's "Now" or "After": caption, figure and detail on a raised box; one element.
Rectangle {
    id: box
    property var card: ({})
    implicitHeight: fact.implicitHeight + 16
    height: implicitHeight
    radius: 8
    color: Colors.surfaceRaised
    Accessible.role: Accessible.StaticText
    Accessible.name: fact.Accessible.name
    Fact {
        id: fact
        x: 8
        y: 8
        width: box.width - 16
        caption: box.card.caption || ""
        value: box.card.figure || ""
        detail: box.card.detail || ""
        Accessible.ignored: true
    }
}
