import QtQuick
import QtQuick.Controls
import Vessik.Look
import Vessik.RunWindow

// The body of the run window: the four steps of a run side by side (Check in, Plan, Carry, Hand
// back), and under them the run's caption and the mascot's corner (the mascot, its speech bubble
// or the "Ask Vessik" button, the snooze letters, and after a clear run the desk bell). Keeps the
// peeked column and the stop question; reads everything else from `run`.
Item {
    id: stage
    property var run: null
    property var look: Mascot.firstRunLook
    // Made with {hidden}: the caption, hidden while the speech bubble shows.
    property Component caption: null

    readonly property DeskState desk: DeskState { run: stage.run }
    readonly property int runStage: desk.runStage
    readonly property bool reduceMotion: ReduceMotion.on
    readonly property var widths: DeskRules.columnWidths(columns.width, runStage, desk.peek)

    // A new step or peek slides the columns from the layout before to the new one; a new width
    // of the window takes effect at once.
    property int laidStage: runStage
    property var laidPeek: desk.peek
    property var fromWidths: widths
    property real slideStart: 0
    property bool slideSettled: true
    readonly property real slide: slideSettled ? 1
                                  : Motions.progress("slowEase", Clock.now - slideStart)
    function shownWidth(index) {
        const to = Number(widths[index])
        return slide >= 1 ? to : Number(fromWidths[index]) + (to - Number(fromWidths[index])) * slide
    }
    function relayout() {
        if (laidStage === runStage && laidPeek === desk.peek)
            return
        fromWidths = DeskRules.columnWidths(columns.width, laidStage, laidPeek)
        laidStage = runStage
        laidPeek = desk.peek
        slideStart = Clock.now
        slideSettled = Motions.duration("slowEase") <= 0
    }
    onRunStageChanged: relayout()
    Connections {
        target: stage.desk
        function onPeekChanged() { stage.relayout() }
    }
    onSlideChanged: {
        if (!slideSettled && Clock.now - slideStart >= Motions.duration("slowEase") / 1000)
            Qt.callLater(() => { stage.slideSettled = true })
    }

    // The columns.
    Item {
        id: columns
        objectName: "columns"
        width: stage.width
        height: Math.max(420, stage.height - bottomRow.height)

        Repeater {
            id: columnRepeater
            model: 4
            DeskColumn {
                id: deskColumn
                required property int index
                objectName: "column" + index
                x: {
                    let x = 0
                    for (let i = 0; i < index; ++i)
                        x += stage.shownWidth(i) + 14
                    return x
                }
                width: Math.max(0, stage.shownWidth(index))
                height: columns.height
                visible: width > 0
                step: index + 1
                title: ["Check in", "Plan", "Carry", "Hand back"][index]
                status: !stage.run ? ""
                        : index === 0 ? stage.run.checkInStatus
                        : index === 1 ? stage.run.planStatus
                        : index === 2 ? stage.run.carryStatus
                        : (stage.runStage === 5 || stage.runStage === 6
                           ? "" : "Your claim ticket lands here.")
                phase: stage.desk.phaseOf(index)
                fold: stage.desk.foldOf(index)
                working: !!stage.run && (index === 0 ? (stage.runStage === 1 || !!stage.run.readingPhone)
                                         : index === 1 ? !!stage.run.planning
                                         : index === 2 && (stage.runStage === 3 || stage.runStage === 4))
                content: [checkInContent, planContent, carryContent, handBackContent][index]
                footer: index === 3 && stage.handBackDone ? handBackFooter : null
            }
        }
    }

    Component {
        id: checkInContent
        CheckInContent { desk: stage.desk }
    }
    Component {
        id: planContent
        PlanContent { desk: stage.desk }
    }
    Component {
        id: carryContent
        CarryContent { desk: stage.desk }
    }
    Component {
        id: handBackContent
        HandBackContent { desk: stage.desk }
    }
    // The Hand back column's footer: once the run is done with a summary.
    readonly property bool handBackDone: runStage === 5 && !!run && run.summary !== undefined
                                         && run.summary !== null
    Component {
        id: handBackFooter
        HandBackFooter { desk: stage.desk }
    }

    // The caption and the mascot's corner: 90 high, and while the speech bubble shows as high as
    // the bubble and its paper's reach (tail and shadow) need, so neither rises over the columns'
    // buttons nor runs past the window's foot; the columns give up that height, easing with the
    // bubble.
    Item {
        id: bottomRow
        objectName: "bottomRow"
        readonly property real bubbleRoom: Math.max(90, bubble.implicitHeight
                                                        + 2 * bubble.paperMargin)
        y: columns.height
        width: stage.width
        height: 90 + (bubbleRoom - 90) * bubbleIn.value

        Loader {
            id: captionLoader
            objectName: "caption"
            x: 0
            width: Math.max(0, corner.x - 16)
            y: parent.height - 45 - height / 2
            sourceComponent: stage.caption
            onLoaded: item.hidden = Qt.binding(() => stage.desk.bubbleShows)
        }

        Row {
            id: corner
            objectName: "mascotCorner"
            anchors.right: parent.right
            anchors.rightMargin: 16
            // In the row's last 90 points: a taller row makes room above for the bubble.
            y: parent.height - 45 - height / 2
            spacing: 12

            VessikFigure {
                id: figure
                objectName: "figure"
                anchors.verticalCenter: parent.verticalCenter
                figureWidth: 68
                look: stage.look
                asleep: stage.runStage === 0
                jumpTrigger: stage.run ? stage.run.jumpTrigger : 0
                saluting: stage.desk.endedClear
                walking: stage.desk.carryingLive

                Loader {
                    objectName: "snooze"
                    active: stage.runStage === 0 && !stage.reduceMotion
                    sourceComponent: Item {
                        Accessible.ignored: true
                        enabled: false
                        SnoozeZ { x: 64; y: 8; size: 18; delay: 0 }
                        SnoozeZ { x: 72; y: -2; size: 22; delay: 0.9 }
                    }
                }
            }

            Column {
                id: bell
                objectName: "bell"
                visible: stage.runStage === 5 && stage.desk.endedClear
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0
                Accessible.ignored: true

                Item {
                    width: 36
                    height: 32
                    anchors.horizontalCenter: parent.horizontalCenter
                    MotionPlayer {
                        id: ring
                        motion: "ring"
                        trigger: stage.run ? stage.run.bellTrigger : 0
                        enabled: !stage.reduceMotion
                    }
                    BellIcon {
                        anchors.fill: parent
                        dome: Colors.brass
                        base: Colors.brassDark
                        transform: Rotation {
                            origin.x: 18
                            origin.y: 3.2
                            angle: stage.reduceMotion ? 0 : ring.values.angle
                        }
                    }
                }
                Text {
                    objectName: "ding"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "ding"
                    font: Type.serifItalic
                    color: Colors.brassInk
                    opacity: stage.run && stage.run.dinging ? 1 : 0
                }
            }
        }

        // The bubble slot, over the figure's trailing side.
        Item {
            id: bubbleSlot
            objectName: "bubbleSlot"
            readonly property real figureRight: corner.x + figure.x + figure.width
            EasedNumber {
                id: bubbleIn
                motion: "settle"
                target: stage.desk.bubbleShows ? 1 : 0
            }
            SpeechBubble {
                id: bubble
                objectName: "speechBubble"
                visible: bubbleIn.value > 0
                run: stage.run
                tailOnLeading: false
                width: 300
                x: bubbleSlot.figureRight - width - 82
                y: Math.max(paperMargin, bottomRow.height / 2 - height / 2)
                opacity: bubbleIn.value
                transform: Scale {
                    origin.x: bubble.width
                    origin.y: bubble.height / 2
                    xScale: stage.reduceMotion ? 1 : 0.85 + 0.15 * bubbleIn.value
                    yScale: xScale
                }
            }
            AbstractButton {
                id: askButton
                objectName: "askButton"
                visible: stage.desk.askButtonShows
                width: 28
                height: 28
                x: bubbleSlot.figureRight - width - 20
                y: corner.y + figure.y + figure.height / 2 - height / 2 - 34
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Button
                Accessible.name: "Ask Vessik"
                VessikToolTip {
                    visible: parent.hovered
                    text: "Ask Vessik"
                }
                onClicked: stage.run.tipsHidden = false
                background: Item {
                    SoftShadow {
                        anchors.centerIn: parent
                        width: 28 + 2 * margin
                        height: 28 + 2 * margin
                        cornerRadius: 14
                        shadowOpacity: 0.35
                        blur: 9
                        offsetY: 6
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 14
                        color: Colors.paper
                    }
                }
                contentItem: Symbol {
                    name: "questionmark"
                    size: 12
                    weight: Font.DemiBold
                    color: Colors.paperInk
                }
            }
        }
    }
}
