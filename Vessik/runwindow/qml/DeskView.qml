import QtQuick
import QtQuick.Controls
import Vessik.Look
import Vessik.RunWindow

// The main window's content while a run is under way: the top bar (the notes line or the
// offline badge, the four-step rail, the Front Desk button), the desk stage, and a toast that
// drops in from the top. It never switches screens itself: the app shows the front desk again
// once the run's stage is idle. `notes` is the library-notes queue ({statusLine, jobs}).
Item {
    id: view
    objectName: "runDeskView"
    property var run: null
    property var notes: null
    property var look: Mascot.firstRunLook
    readonly property var rail: ["Check in", "Plan", "Carry", "Hand back"]

    readonly property int runStage: run ? run.stage : 0
    readonly property int step: DeskRules.step(runStage)
    readonly property bool reduceMotion: ReduceMotion.on
    readonly property bool carrying: runStage === 3 || runStage === 4
    readonly property bool showsNotesLine: notes !== null && notes !== undefined
                                           && DeskRules.showsNotesLine(notes.statusLine,
                                                                       notes.jobs,
                                                                       run ? run.notesJob : null)
    readonly property string frontDeskHelp: carrying
        ? "Vessik is carrying. Stop it first to go back to the Front Desk."
        : (runStage === 1 || runStage === 2 || runStage === 6)
          ? "Nothing has been copied. The card stays in."
          : "Done here. The card stays in; library notes keep going."
    // A dialog or popup of the run window is open: Escape closes it, not the run.
    readonly property bool popupOpen: stage.desk.confirmStop || stage.desk.popoverOpen

    function railDone(index) { return index < step || (index === 3 && runStage === 5) }
    function railCurrent(index) { return index === step && !railDone(index) }

    Component.onCompleted: {
        if (run)
            run.start()
    }

    Shortcut {
        sequence: StandardKey.Cancel
        enabled: (view.runStage === 1 || view.runStage === 2 || view.runStage === 6)
                 && !view.popupOpen
        onActivated: view.run.leaveRun()
    }

    Rectangle {
        anchors.fill: parent
        color: Colors.canvas
    }

    // The top bar.
    Item {
        id: topBar
        objectName: "topBar"
        width: view.width
        height: 56

        Row {
            id: badge
            objectName: "badge"
            x: 20
            width: 220
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                name: view.showsNotesLine ? "text.book.closed" : "lock.shield"
                size: 12
                color: Colors.inkDim
                Accessible.ignored: true
            }
            Text {
                objectName: "badgeText"
                anchors.verticalCenter: parent.verticalCenter
                width: 220 - 22
                text: view.showsNotesLine ? String(view.notes.statusLine)
                                          : "Offline · never deletes"
                font: Type.caption
                color: Colors.inkDim
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
        }

        Row {
            id: rail
            objectName: "rail"
            anchors.centerIn: parent
            spacing: 14
            Accessible.role: Accessible.ProgressBar
            Accessible.name: "Run progress: " + view.rail[view.step]

            Repeater {
                model: view.rail
                Row {
                    required property int index
                    required property string modelData
                    spacing: 8
                    Accessible.ignored: true
                    Item {
                        width: 16
                        height: 16
                        anchors.verticalCenter: parent.verticalCenter
                        Rectangle {
                            objectName: "halo" + parent.parent.index
                            visible: view.railCurrent(parent.parent.index)
                            anchors.centerIn: parent
                            width: 16
                            height: 16
                            radius: 8
                            color: Colors.brass
                            opacity: 0.18
                        }
                        Rectangle {
                            objectName: "dot" + parent.parent.index
                            anchors.centerIn: parent
                            width: 8
                            height: 8
                            radius: 4
                            color: view.railDone(parent.parent.index) ? Colors.ink
                                   : view.railCurrent(parent.parent.index) ? Colors.brass
                                   : Colors.lineStrong
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData
                        textFormat: Text.PlainText
                        font: Type.smallStrong
                        color: index > view.step ? Colors.inkDim : Colors.ink
                    }
                    Item {
                        visible: index < 3
                        width: 34
                        height: 1
                        anchors.verticalCenter: parent.verticalCenter
                        Rectangle {
                            x: 6
                            width: 28
                            height: 1
                            color: Colors.lineStrong
                        }
                    }
                }
            }
        }

        QuietButton {
            id: frontDesk
            objectName: "frontDeskButton"
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: "Front Desk"
            enabled: !view.carrying
            focusPolicy: Qt.StrongFocus
            leftPadding: 22
            VessikToolTip {
                visible: parent.hovered
                text: view.frontDeskHelp
            }
            Accessible.description: view.frontDeskHelp
            onClicked: view.run.leaveRun()
            Symbol {
                x: 0
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                name: "house"
                size: 13
                color: Colors.inkDim
                opacity: frontDesk.enabled ? 1 : 0.5
                Accessible.ignored: true
            }
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Colors.hairline
        }
    }

    DeskStage {
        id: stage
        objectName: "deskStage"
        x: 20
        y: topBar.height + 12
        width: Math.max(0, view.width - 40)
        height: Math.max(0, view.height - y)
        run: view.run
        look: view.look
        caption: captionComponent
    }

    Component {
        id: captionComponent
        Column {
            id: captionColumn
            objectName: "captionColumn"
            property bool hidden: false
            readonly property bool hiddenByRules: view.run !== null
                && view.run.rulesTip !== null && view.run.rulesTip !== undefined
                && view.run.escalationLine !== null && view.run.escalationLine !== undefined
                && view.runStage !== 2 && view.runStage !== 6
            readonly property bool shown: !hidden && !hiddenByRules
            spacing: 4
            opacity: shown ? 1 : 0
            Accessible.role: Accessible.Grouping
            Accessible.ignored: !shown
            Text {
                objectName: "deskTitle"
                width: Math.min(760, captionColumn.width)
                anchors.horizontalCenter: parent.horizontalCenter
                text: view.run ? view.run.deskTitle : ""
                font: Type.title
                color: Colors.ink
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                Accessible.ignored: !captionColumn.shown
            }
            Text {
                objectName: "deskDetail"
                width: captionColumn.width
                height: Math.max(18, implicitHeight)
                text: view.run ? view.run.deskDetail : ""
                font: Type.small
                color: Colors.inkDim
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                Accessible.ignored: !captionColumn.shown
            }
        }
    }

    // The toast: drops in from above, 72 points from the top.
    Item {
        id: toastSlot
        objectName: "toast"
        readonly property bool present: view.run !== null && view.run.toast !== null
                                        && view.run.toast !== undefined
        property string shownText: ""
        onPresentChanged: if (present) shownText = String(view.run.toast)
        Connections {
            target: view.run
            ignoreUnknownSignals: true
            function onToastChanged() {
                if (toastSlot.present)
                    toastSlot.shownText = String(view.run.toast)
            }
        }
        Component.onCompleted: if (present) shownText = String(view.run.toast)
        EasedNumber {
            id: toastIn
            motion: "hoverEase"
            target: toastSlot.present ? 1 : 0
        }
        visible: toastIn.value > 0
        opacity: toastIn.value
        width: toastText.implicitWidth + 32
        height: toastText.implicitHeight + 20
        x: (view.width - width) / 2
        y: 72 - 16 * (1 - toastIn.value)
        Accessible.role: Accessible.AlertMessage
        Accessible.name: shownText

        SoftShadow {
            anchors.centerIn: parent
            width: parent.width + 2 * margin
            height: parent.height + 2 * margin
            cornerRadius: 8
            shadowOpacity: 0.3
            blur: 15
            offsetY: 10
        }
        RoundedBox {
            anchors.fill: parent
            radius: 8
            color: Colors.surfaceRaised
        }
        Text {
            id: toastText
            x: 16
            y: 10
            text: toastSlot.shownText
            font: Type.small
            color: Colors.ink
            textFormat: Text.PlainText
            Accessible.ignored: true
        }
    }
}
