import QtQuick
import QtQuick.Controls
import Vessik.Look
import Vessik.RunWindow

// The Hand back column. Before the run ends: what the stamp will say. Blocked: "Back to plan"
// (Return presses it) unless the card was pulled or nothing is left on the desk. Done: the stamp,
// the assistant's receipt, what needs attention, the iPhone note, the claim ticket (beside the
// stack on a clear run with room, else inside it), the landed folders, the files worth a look,
// the library notes and, last, what a lagging copy could take from its twin.
Item {
    id: content
    property var desk: null
    readonly property var run: desk ? desk.run : null
    readonly property int runStage: run ? run.stage : 0
    readonly property var summary: run ? run.summary : undefined
    readonly property bool hasSummary: summary !== undefined && summary !== null
    readonly property bool done: runStage === 5 && hasSummary
    readonly property bool endedClear: desk ? desk.endedClear : false
    readonly property bool ejected: run ? run.ejected : false
    readonly property bool wide: run ? HandBackRules.wide(runStage, summary, ejected, width) : false
    readonly property bool ticketShows: done && endedClear && !ejected
    readonly property var stampValue: done ? HandBackRules.stamp(summary, run.phoneName) : null
    readonly property int media: done ? Number(summary.media || 0) : 0
    // The nouns are read so the label follows them, not only the count.
    readonly property string countLabel: done && run.mediaNouns ? run.countText(media) : ""
    readonly property var rows: done ? HandBackRules.ticketRows(summary, run.phoneName) : []
    readonly property bool blockedBackToPlan: runStage === 6 && !!run
                                              && HandBackRules.offersBackToPlan(run.blockedError,
                                                                                run.card,
                                                                                run.phoneName)
    readonly property var folders: done && run ? run.filedFolders : []
    readonly property var flags: run ? run.reviewFlags : []
    readonly property var notesState: run ? run.notesState : null

    function present(v) { return v !== undefined && v !== null }

    width: parent ? parent.width : 0
    implicitHeight: done ? Math.max(stack.implicitHeight, wide ? sideTicket.y + sideTicket.height : 0)
                         : (blockedBackToPlan ? backToPlan.y + backToPlan.height
                                              : explanation.implicitHeight)

    Text {
        id: explanation
        objectName: "handBackExplanation"
        visible: !content.done && !content.blockedBackToPlan
        width: content.width
        text: content.run ? HandBackRules.explanation(content.run.phoneName) : ""
        font: Type.caption
        color: Colors.inkDim
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    PrimaryButton {
        id: backToPlan
        objectName: "backToPlan"
        visible: content.blockedBackToPlan
        y: 12
        text: "Back to plan"
        focusPolicy: Qt.StrongFocus
        onClicked: content.run.tryAgain()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: content.blockedBackToPlan
        onActivated: content.run.tryAgain()
    }

    // The ticket fades in moving down from above its place, and fades out.
    EasedNumber {
        id: ticketIn
        motion: "settle"
        target: content.ticketShows ? 1 : 0
    }

    Column {
        id: stack
        objectName: "handBackStack"
        visible: content.done
        width: content.wide ? content.width - 230 - 16 : content.width
        spacing: 12

        Item {
            objectName: "stampSlot"
            width: stack.width
            height: stamp.implicitHeight + 16
            VerdictStamp {
                id: stamp
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width)
                verdict: content.stampValue ? content.stampValue.verdict : "notSafe"
                copies: content.stampValue ? content.stampValue.copies : 0
            }
        }
        Text {
            objectName: "receipt"
            readonly property var advice: content.run ? content.run.handBackAdvice : null
            visible: content.present(advice) && content.present(advice.receiptSummary)
            width: stack.width
            text: visible ? String(advice.receiptSummary) : ""
            font: Type.caption
            color: Colors.ink
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        EscalationNote {
            id: attention
            objectName: "attention"
            readonly property var escalation: content.run ? content.run.escalation : null
            visible: content.done && content.present(escalation)
                     && content.present(content.run.escalationLine)
            width: stack.width
            sentence: visible ? String(content.run.escalationLine) : ""
            heading: visible ? escalation.heading : ""
            items: visible ? escalation.items : []
            tone: visible && HandBackRules.attentionTone(escalation.kind) === "bad"
                  ? Colors.badRed : Colors.warnAmber
        }
        Text {
            objectName: "deskDetail"
            visible: content.done && !attention.visible && !content.endedClear
                     && text.length > 0
            width: stack.width
            text: content.run ? content.run.deskDetail : ""
            font: Type.caption
            color: Colors.inkDim
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        ICloudNote {
            visible: content.run !== null && content.present(content.run.phoneName)
            width: stack.width
            text: "Vessik backs up what's on this iPhone; photos kept only in iCloud stay there. "
                  + "If iCloud Photos is on, deleting from your phone deletes everywhere."
        }
        Item {
            objectName: "ticketSlot"
            visible: !content.wide && ticketIn.value > 0
            width: stack.width
            height: innerTicket.implicitHeight * ticketIn.value
            ClaimTicket {
                id: innerTicket
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, Math.max(230, implicitWidth))
                y: -40 * (1 - ticketIn.value)
                opacity: ticketIn.value
                count: content.media
                label: content.countLabel
                rows: content.rows
            }
        }
        LandedFoldersList {
            objectName: "landedFolders"
            readonly property var first: content.run && content.run.destinations.length > 0
                                         ? content.run.destinations[0] : null
            visible: content.folders.length > 0 && first !== null
            width: stack.width
            label: first ? first.label : ""
            folders: visible ? content.folders : []
            expanded: content.desk.allFolders || DeskEnvironment.opensFolderList
            onToggle: content.desk.allFolders = !content.desk.allFolders
            onOpen: folder => content.run.revealFolder(folder)
        }
        Item {
            objectName: "worthALook"
            visible: content.run !== null && (content.run.reviewing || content.flags.length > 0)
            width: stack.width
            height: worth.implicitHeight + 16
            WorthALookList {
                id: worth
                x: 8
                y: 8
                width: parent.width - 16
                flags: content.flags
                reviewing: content.run ? content.run.reviewing : false
                allFlags: content.desk.allFlags
                onToggle: content.desk.allFlags = !content.desk.allFlags
                onReveal: path => content.run.revealFile(path)
                onSaveList: content.run.exportReviewList()
            }
            DemoGlow {
                anchors.fill: parent
                worker: "code"
                live: content.run ? content.run.reviewing : false
                radius: 8
                tag: true
            }
        }
        Item {
            objectName: "libraryNotes"
            visible: content.run !== null
                     && HandBackRules.notesPanelShows(content.runStage, content.summary,
                                                      content.notesState,
                                                      content.run.libraryNotesOn)
            width: stack.width
            height: notesPanel.implicitHeight + 16
            LibraryNotesPanel {
                id: notesPanel
                x: 8
                y: 8
                width: parent.width - 16
                notes: content.notesState || ({ "kind": "idle" })
                onAct: action => {
                    if (action === "revealNotes")
                        content.run.revealFile(String(content.notesState.folder) + "/CONTEXT.md")
                    else
                        content.run.startLibraryNotes()
                }
            }
            DemoGlow {
                anchors.fill: parent
                // The trace's moments are read so a new moment asks again.
                readonly property bool agentWords: Trace.moments.length >= 0
                                                   && Trace.hasLiveMoment("agent", "notes.words")
                worker: HandBackRules.notesGlow(content.notesState, agentWords)
                live: content.present(content.notesState) && content.notesState.kind === "working"
                radius: 8
                tag: true
            }
        }
        // Why a copy that has to catch up can be filled from its twin.
        Row {
            objectName: "parityFill"
            readonly property string line: content.run ? content.run.parityFillLine : ""
            visible: line.length > 0
            width: stack.width
            spacing: 6
            Accessible.role: Accessible.StaticText
            Accessible.name: line
            Symbol {
                y: 1
                width: 12
                height: 12
                size: 12
                name: "arrow.left.arrow.right"
                color: Colors.brassInk
                Accessible.ignored: true
            }
            Text {
                width: parent.width - 18
                text: parent.line
                font: Type.caption
                color: Colors.inkDim
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                Accessible.ignored: true
            }
        }
    }

    ClaimTicket {
        id: sideTicket
        objectName: "sideTicket"
        visible: content.wide && ticketIn.value > 0
        x: content.width - 230
        y: 8 - 40 * (1 - ticketIn.value)
        width: 230
        opacity: ticketIn.value
        count: content.media
        label: content.countLabel
        rows: content.rows
    }
}
