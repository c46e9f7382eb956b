import QtQuick
import QtQuick.Window
import Vessik.Look
import QtQuick.Templates as T

// The kit's progress bar: a 4-point brass rail on a quiet track. Determinate, the brass fills
// `position`; indeterminate, a third of the rail sweeps across every 1.4 s, timed by the Clock
// and only while the bar can be seen, so a hidden or minimized bar costs nothing.
T.ProgressBar {
    id: bar
    property color trackColor: Colors.hairline
    property color fillColor: Colors.brass
    readonly property bool seen: visible && Window.window !== null
                                 && Window.visibility !== Window.Hidden
                                 && Window.visibility !== Window.Minimized
    readonly property bool sweeping: indeterminate && seen && !ReduceMotion.on
    // 0 to 1 across one sweep; read only while sweeping, so at rest nothing watches the Clock.
    readonly property real sweep: sweeping ? (Clock.now % 1.4 + 1.4) % 1.4 / 1.4 : 0

    implicitWidth: 200
    implicitHeight: 4
    Accessible.role: Accessible.ProgressBar

    background: Rectangle {
        implicitHeight: 4
        radius: 2
        color: bar.trackColor
    }
    contentItem: Item {
        implicitHeight: 4
        clip: bar.indeterminate
        Rectangle {
            readonly property real run: bar.width / 3
            x: bar.indeterminate ? -run + (bar.width + run) * bar.sweep : 0
            width: bar.indeterminate ? run : bar.width * Math.max(0, Math.min(1, bar.position))
            height: parent.height
            radius: 2
            color: bar.fillColor
            visible: bar.indeterminate ? bar.sweeping : width > 0
            // The sweep enters and leaves the rail's ends: the rail cuts it by design.
            LayoutCheck.mayOverflow: bar.indeterminate
        }
    }
}
