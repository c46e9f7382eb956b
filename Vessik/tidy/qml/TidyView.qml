import QtQuick
import QtQuick.Controls
import Vessik.Look

// The Tidy window's content over one tidier: the top bar, then the choose screen while idle, or
// the four stage columns and the footer; the refine sheet while the tidier refines.
Item {
    id: view
    property var tidier
    // How the mascot in the footer is dressed.
    property var look: Mascot.firstRunLook
    property bool reduceMotion: ReduceMotion.on
    property bool peekCheckIn: false
    property bool showAllFolders: false

    // Return presses the plan's go button while it can be pressed; a field that takes Return
    // (a prefix chip) keeps it.
    focus: true
    function pressGo(event) {
        const ready = stage === "plan" && !tidier.needsUndatedAnswer && tidier.planView.goEnabled;
        if (ready)
            tidier.carry();
        event.accepted = ready;
    }
    Keys.onReturnPressed: event => pressGo(event)
    Keys.onEnterPressed: event => pressGo(event)

    readonly property string stage: tidier.stage
    readonly property var checkIn: tidier.checkInView
    readonly property var steps: tidier.steps
    // Only a change of stage animates the columns: the widths follow `shownStage`, which moves
    // once the animation is switched on (never for the first stage shown).
    property string shownStage: ""
    property bool stageMoving: false
    property bool completed: false
    Component.onCompleted: {
        shownStage = stage;
        completed = true;
    }
    onStageChanged: {
        stageMoving = completed && !reduceMotion;
        shownStage = stage;
        settleTimer.restart();
    }
    Timer { id: settleTimer; interval: Motions.settle; onTriggered: view.stageMoving = false }

    Rectangle { anchors.fill: parent; color: Colors.canvas }

    Item {
        id: topBar
        width: parent.width
        height: 52
        Text {
            objectName: "title"
            anchors.centerIn: parent
            width: Math.max(0, parent.width - 2 * (20 + 200))
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: view.tidier.title
            textFormat: Text.PlainText
            font.family: Type.monoTag.family
            font.pixelSize: 10
            font.weight: Type.monoTag.weight
            font.letterSpacing: 1.9
            color: Colors.inkDim
        }
        DotLabel {
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: "Offline · never deletes"
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Colors.hairline }
    }

    ChooseScreen {
        objectName: "chooseScreen"
        visible: view.stage === "idle"
        anchors.horizontalCenter: parent.horizontalCenter
        y: topBar.height + (view.height - topBar.height - height) / 2
        tidier: view.tidier
    }

    Item {
        id: columns
        objectName: "columns"
        visible: view.stage !== "idle"
        anchors.top: topBar.bottom
        anchors.bottom: footer.top
        width: parent.width
        clip: true
        readonly property var widths: (view.shownStage, view.tidier.columnWidths(width, view.peekCheckIn))

        Row {
            height: parent.height
            Repeater {
                model: 4
                Item {
                    id: column
                    objectName: "column" + (index + 1)
                    readonly property var step: view.steps[index] || ({})
                    width: columns.widths[index] || 0
                    height: columns.height
                    opacity: step.opacity === undefined ? 1 : step.opacity
                    // A change of stage moves everything it changes together: widths, the
                    // columns' opacities, the current column's tint and the contents.
                    Behavior on width { enabled: view.stageMoving; StageMotion {} }
                    Behavior on opacity { enabled: view.stageMoving; StageMotion {} }
                    Rectangle {
                        objectName: "tint"
                        anchors.fill: parent
                        visible: opacity > 0
                        color: Colors.surface
                        opacity: column.step.current ? 0.5 : 0
                        Behavior on opacity { enabled: view.stageMoving; StageMotion {} }
                    }
                    Rectangle {
                        visible: index < 3
                        anchors.right: parent.right
                        width: 1
                        height: parent.height
                        color: Colors.hairline
                    }
                    StepHeader {
                        id: header
                        x: 16
                        y: 20
                        width: column.width - 32
                        step: column.step
                    }
                    Flickable {
                        id: scroller
                        x: 16
                        anchors.top: header.bottom
                        anchors.topMargin: 12
                        anchors.bottom: parent.bottom
                        // Whole pixels: the clip would cut a card's right border in half. The
                        // minimum widths can make the row wider than the window: the contents
                        // then keep to the part of their column the window shows.
                        width: Math.floor(Math.min(column.width, columns.width - column.x) - 32)
                        contentHeight: content.height + 16
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: columnBar
                        Loader {
                            id: content
                            objectName: "content"
                            width: parent.width
                            sourceComponent: view.contentFor(index)
                            // New contents fade in over the stage's move.
                            onSourceComponentChanged: {
                                if (view.stageMoving) {
                                    fadeIn.restart()
                                }
                            }
                            StageMotion {
                                id: fadeIn
                                target: content
                                property: "opacity"
                                from: 0
                                to: 1
                            }
                        }
                    }
                    // In the column's right margin, beside the contents, while they hold more
                    // than shows.
                    VessikScrollBar {
                        id: columnBar
                        x: scroller.x + scroller.width
                        y: scroller.y
                        height: scroller.height
                    }
                }
            }
        }
    }

    component StageMotion: NumberAnimation {
        duration: Motions.settle
        easing.type: Easing.BezierSpline
        easing.bezierCurve: Motions.settleCurve
    }

    // By the shown stage, which changes once the move is switched on, so new contents fade in.
    function contentFor(column) {
        const s = view.shownStage;
        if (column === 0) {
            if (s === "checkIn" || view.peekCheckIn) return checkInDetail;
            return view.tidier.hasScan ? checkInSummary : null;
        }
        if (column === 1) {
            if (s === "checkIn") return captionOpens;
            return s === "plan" ? planScreen : optionSummary;
        }
        if (column === 2) {
            if (s === "checkIn") return captionPreview;
            if (s === "plan") return view.tidier.hasPlan ? preview : planning;
            return s === "carry" ? carryScreen : handBackTally;
        }
        if (s === "handBack" && view.tidier.hasSummary && view.tidier.hasPlan) return handBack;
        return captionReceipt;
    }

    Component {
        id: checkInDetail
        CheckInDetail {
            tidier: view.tidier
            words: view.checkIn
            peek: view.peekCheckIn
            onFold: view.peekCheckIn = false
        }
    }
    Component {
        id: checkInSummary
        CheckInSummary {
            tidier: view.tidier
            words: view.checkIn
            onOpen: view.peekCheckIn = true
        }
    }
    Component { id: captionOpens; Caption { text: "Opens when I've looked." } }
    Component { id: captionPreview; Caption { text: "The new folders, before anything is written." } }
    Component { id: captionReceipt; Caption { text: "A receipt for every file." } }
    Component { id: planScreen; PlanScreen { tidier: view.tidier } }
    Component { id: optionSummary; OptionSummary { tidier: view.tidier } }
    Component {
        id: preview
        Preview {
            tidier: view.tidier
            showAllFolders: view.showAllFolders
            onFlipShowAll: view.showAllFolders = !view.showAllFolders
        }
    }
    Component { id: handBackTally; HandBackTally { tidier: view.tidier } }
    Component { id: carryScreen; CarryScreen { tidier: view.tidier } }
    Component { id: handBack; HandBack { tidier: view.tidier } }
    Component {
        id: planning
        Item {
            // Room for the turning ring's corners: its box, turned, reaches 3.3 past each side.
            height: 24
            Rectangle {
                objectName: "planning"
                x: 4
                y: 4
                width: 16
                height: 16
                radius: 8
                color: "transparent"
                border.color: Colors.inkDim
                border.width: 2
                Rectangle { x: 6; width: 4; height: 4; radius: 2; color: Colors.canvas }
                RotationAnimation on rotation {
                    from: 0; to: 360; duration: 900; loops: Animation.Infinite
                    running: !view.reduceMotion
                }
            }
        }
    }

    Item {
        id: footer
        visible: view.stage !== "idle"
        anchors.bottom: parent.bottom
        width: parent.width
        height: visible ? 84 : 0
        Rectangle { width: parent.width; height: 1; color: Colors.hairline }
        Row {
            x: 28
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 56
            spacing: 16
            VessikFigure {
                id: figure
                objectName: "figure"
                anchors.verticalCenter: parent.verticalCenter
                figureWidth: 46
                look: view.look
                asleep: view.stage === "handBack" && view.tidier.undoneCount !== undefined
                        && view.tidier.undoneCount !== null
                walking: view.stage === "carry" && !view.tidier.paused
            }
            Text {
                id: line
                objectName: "stageLine"
                anchors.verticalCenter: parent.verticalCenter
                text: view.tidier.stageLine
                textFormat: Text.PlainText
                font: Type.serifTitle
                color: Colors.ink
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, parent.width - figure.width - line.width - 2 * parent.spacing)
                height: 1
                color: Colors.hairline
            }
        }
    }

    // Open exactly while the tidier refines; closing it ends the refine (its work runs on).
    RefineSheet {
        visible: view.tidier.refining !== undefined && view.tidier.refining !== null
        tidier: view.tidier
        onDismissed: view.tidier.refining = null
    }
}
