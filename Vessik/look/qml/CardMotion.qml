import QtQuick

// Tilts, lifts and fades what it holds: rotation by `angle` degrees about the centre, then an
// offset of `offsetY` (negative is up), then `fade` as opacity. Identity: 0, 0, 1.
Item {
    id: motion
    default property alias content: holder.data
    property real offsetY: 0
    property real angle: 0
    property real fade: 1

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        width: motion.width
        height: motion.height
        opacity: motion.fade
        transform: [
            Rotation {
                origin.x: holder.width / 2
                origin.y: holder.height / 2
                angle: motion.angle
            },
            Translate {
                y: motion.offsetY
            }
        ]
    }
}
