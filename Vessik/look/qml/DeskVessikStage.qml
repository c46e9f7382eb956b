import QtQuick
import Vessik.Look

// The mascot behind the front desk on a fixed 400 × 560 stage: floor line, figure (with snooze
// letters while asleep), and when asked the desk with its label and nameplate or arrivals line,
// the bell and the ding.
Item {
    id: stage
    property vessikLook look: Mascot.firstRunLook
    property bool asleep: false
    property int jumpTrigger: 0
    property int tipTrigger: 0
    property int popTrigger: 0
    property bool saluting: false
    property bool showDesk: false
    // How much of the desk, its bell and the ding shows while it comes or goes (1: all of it).
    property real deskOpacity: 1
    property var nameplate: undefined
    property var arrivals: undefined
    property bool dinging: false
    property int bellTrigger: 0
    // A function called when the bell is clicked; without one the bell is only drawn.
    property var bellAction: undefined

    readonly property bool reduceMotion: ReduceMotion.on
    readonly property bool hasNameplate: typeof nameplate === "string" && nameplate.length > 0
    readonly property bool hasArrivals: typeof arrivals === "string" && arrivals.length > 0
    readonly property bool bellActs: typeof bellAction === "function"
    // For tests: what the ding and the snooze letters show now.
    readonly property real dingOpacity: ding.opacity
    readonly property bool snoozing: snooze.status === Loader.Ready
    function snoozeLetters() {
        return snooze.item ? [snooze.item.children[0], snooze.item.children[1]] : []
    }

    width: 400
    height: 560
    implicitWidth: 400
    implicitHeight: 560

    Rectangle {
        x: 20
        y: stage.height - 40 - 1
        width: 360
        height: 1
        color: Colors.hairline
    }

    VessikFigure {
        id: figure
        x: 70
        y: stage.height - 44 - implicitHeight
        figureWidth: 260
        look: stage.look
        asleep: stage.asleep
        jumpTrigger: stage.jumpTrigger
        tipTrigger: stage.tipTrigger
        popTrigger: stage.popTrigger
        saluting: stage.saluting
        walking: false

        Loader {
            id: snooze
            active: stage.asleep && !stage.reduceMotion
            sourceComponent: Item {
                Accessible.ignored: true
                SnoozeZ { x: 196; y: 36; size: 26; delay: 0 }
                SnoozeZ { x: 214; y: 8; size: 34; delay: 0.9 }
            }
        }
    }

    Item {
        id: desk
        visible: stage.showDesk && stage.deskOpacity > 0
        opacity: stage.deskOpacity
        x: 20
        y: stage.height - 40 - 150
        width: 360
        height: 150
        Accessible.role: Accessible.StaticText
        Accessible.name: {
            const parts = ["FRONT DESK"]
            if (stage.hasNameplate)
                parts.push(stage.nameplate.toUpperCase())
            else if (stage.hasArrivals)
                parts.push(stage.arrivals)
            return parts.join(", ")
        }

        DeskPanel {
            anchors.fill: parent
            color: Colors.surface
            bandColor: Colors.brass
            bandHeight: 3
            borderColor: Colors.hairline
            topRadius: 6
            bottomRadius: 2
        }
        Text {
            id: label
            x: 22
            y: desk.height - 18 - height
            text: "FRONT DESK"
            font: Type.font("JetBrainsMono-SemiBold", 10, 1.9)
            color: Colors.inkDim
        }
        Item {
            id: tag
            visible: stage.hasNameplate
            x: desk.width - 22 - width
            y: desk.height - 18 - height
            width: plate.implicitWidth + 24
            height: plate.implicitHeight + 12
            RoundedBox {
                anchors.fill: parent
                radius: 4
                color: Colors.brass
            }
            Text {
                id: plate
                x: 12
                y: 6
                text: stage.hasNameplate ? stage.nameplate.toUpperCase() : ""
                textFormat: Text.PlainText
                font: Type.font("JetBrainsMono-ExtraBold", 12, 2.16)
                color: Colors.onBrass
            }
        }
        Text {
            visible: !stage.hasNameplate && stage.hasArrivals
            x: desk.width - 22 - width
            y: desk.height - 18 - height
            text: stage.hasArrivals ? stage.arrivals : ""
            textFormat: Text.PlainText
            font: Type.font("JetBrainsMono-ExtraBold", 12, 1.44)
            color: Colors.brassInk
        }
    }

    Item {
        id: bell
        visible: stage.showDesk && stage.deskOpacity > 0
        opacity: stage.deskOpacity
        x: stage.width - 52 - 64
        y: stage.height - 190 - 56
        width: 64
        height: 56
        Accessible.role: Accessible.Button
        Accessible.name: stage.bellActs ? "Ring the bell" : ""
        Accessible.ignored: !stage.bellActs

        MotionPlayer {
            id: ring
            motion: "ring"
            trigger: stage.bellTrigger
            enabled: !stage.reduceMotion
        }
        BellIcon {
            anchors.fill: parent
            dome: Colors.brass
            base: Colors.brassDark
            transform: Rotation {
                origin.x: 32
                origin.y: 5.6
                angle: ring.values.angle
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: stage.bellActs
            cursorShape: stage.bellActs ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: stage.bellAction()
        }
    }

    Text {
        id: ding
        visible: stage.showDesk && stage.deskOpacity > 0
        x: stage.width - 2 - width
        y: stage.height - 246 - height
        text: "ding"
        font: Type.serifItalic
        color: Colors.brassInk
        Accessible.ignored: true
        opacity: stage.deskOpacity
                 * (stage.reduceMotion ? (stage.dinging ? 1 : 0) : dingMotion.values.opacity)
        transform: Translate { y: stage.reduceMotion ? 0 : dingMotion.values.y }

        MotionPlayer {
            id: dingMotion
            motion: "ding"
            trigger: stage.bellTrigger
            enabled: !stage.reduceMotion
        }
    }
}
