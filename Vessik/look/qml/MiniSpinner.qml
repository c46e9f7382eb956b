import QtQuick
import Vessik.Look

// A small busy indicator: eight ticks in a ring, the bright one stepping round on the Clock
// eight times a second, and only while it can be seen: a hidden spinner reads no time.
Item {
    id: spinner
    property color color: Colors.inkDim
    readonly property int lead: visible ? Math.floor(Clock.now * 8) % 8 : 0

    implicitWidth: 14
    implicitHeight: 14
    Accessible.role: Accessible.Indicator
    Accessible.name: "Working"

    Repeater {
        model: 8
        Rectangle {
            required property int index
            x: spinner.width / 2 - width / 2
            y: 0
            width: 1.6
            height: spinner.height * 0.3
            radius: width / 2
            color: spinner.color
            opacity: 0.25 + 0.75 * (((index - spinner.lead) % 8 + 8) % 8 === 0 ? 1
                                    : 1 - (((spinner.lead - index) % 8 + 8) % 8) / 8)
            transform: Rotation {
                origin.x: 0.8
                origin.y: spinner.height / 2
                angle: index * 45
            }
        }
    }
}
