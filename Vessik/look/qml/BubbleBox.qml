import QtQuick
import Vessik.Look

// The speech bubble's paper around one content item: padded 16 across and 12 down, the content
// stretched to the full width, on a rounded card with its tail on the leading edge (or the
// trailing one) and a soft shadow. The content reads in the paper's own colours, which are the
// same in either appearance.
Item {
    id: box
    property bool tailOnLeading: true
    default property alias content: holder.data
    // How far the paper's tail and shadow reach past the box on every side.
    readonly property real paperMargin: shape.margin
    readonly property Item body: holder.children.length > 0 ? holder.children[0] : null

    implicitWidth: (body ? body.implicitWidth : 0) + 32
    implicitHeight: (body ? Math.max(body.implicitHeight, body.height) : 0) + 24

    BubbleShape {
        id: shape
        objectName: "bubbleShape"
        x: -margin
        y: -margin
        width: box.width + 2 * margin
        height: box.height + 2 * margin
        color: Colors.paper
        tailOnLeading: box.tailOnLeading
    }
    Item {
        id: holder
        x: 16
        y: 12
        width: Math.max(0, box.width - 32)
        height: Math.max(0, box.height - 24)
        onChildrenChanged: {
            for (let i = 0; i < children.length; ++i)
                children[i].width = Qt.binding(() => holder.width)
        }
    }
}
