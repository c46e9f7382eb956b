import QtQuick
import QtQuick.Controls
import Vessik.Look
import Vessik.RunWindow

// The plan step: the headline, the question the run waits on, the checks made, where, how and
// under which names the copies go (each with its change panel), and the go line; once the
// carry has started, a one-sentence recap and an example file. Everything is read from `run`;
// the column keeps only which panel is open and whether every check shows.
Column {
    id: column
    property var run: null
    property var changing: null
    property bool allChecks: false

    readonly property int runStage: run ? run.stage : 0
    readonly property bool blocked: runStage === 6
    readonly property bool recap: DeskRules.phase(runStage, 1) === "done"
    readonly property var openQuestions: run && run.openQuestions ? run.openQuestions : []
    readonly property var question: !run ? null
                                    : blocked ? (run.currentQuestion || null)
                                              : (openQuestions.length > 0 ? openQuestions[0] : null)
    readonly property string questionKind: question ? String(question.kind) : ""
    readonly property bool hasReport: run !== null && run.report !== null && run.report !== undefined
    readonly property var checks: run && run.planChecks ? run.planChecks : []
    readonly property var landing: run && run.landingFolders ? run.landingFolders : ({})
    readonly property var whereLine: run && run.whereLine ? run.whereLine : []
    readonly property var namesLine: run && run.namesLine ? run.namesLine : []
    readonly property var example: run && run.planExample ? run.planExample : ({})
    readonly property bool popoverOpen: changing !== null && changing !== undefined
    // The row the run opens for changes (WHERE at a check-in with no saved copy; the camera's
    // naming after another camera is chosen); the user's own opening and closing stay here.
    readonly property var runOpenRow: run ? run.openPlanRow : undefined
    onRunOpenRowChanged: followRunOpenRow()
    // Once the plan is carried out no row of it is changed: an open chooser closes.
    onRecapChanged: if (recap) changing = null
    function followRunOpenRow() {
        const row = runOpenRow === "camera" ? "names" : runOpenRow
        if (row === "to" || row === "filed" || row === "names")
            changing = row
        else if (runOpenRow === null || runOpenRow === undefined)
            changing = null
    }

    width: parent ? parent.width : 420
    spacing: 12
    Accessible.role: Accessible.Grouping
    Accessible.name: "Plan"

    // A question appearing, changing kind or going away eases the column below it.
    EasedNumber {
        id: arrival
        motion: "hoverEase"
        target: 1
    }
    onQuestionKindChanged: {
        arrival.target = 0
        arrival.from = 0
        arrival.target = 1
        if (!column.question)
            return
        // Made anew: a new kind of question starts with an empty draft.
        remakingCard = true
        remakingCard = false
    }

    // Header.
    Column {
        objectName: "header"
        visible: !column.recap
        width: column.width
        spacing: 4
        Text {
            objectName: "summary"
            width: parent.width
            text: column.run ? column.run.planSummary : ""
            font: Type.font("system", 22, 0, Font.DemiBold)
            color: Colors.ink
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Text {
            objectName: "caption"
            visible: text.length > 0
            width: parent.width
            text: column.run ? column.run.planCaption : ""
            font: Type.caption
            color: Colors.inkDim
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }

    // Below the card the column slides from where it stood to where it now stands whenever the
    // card comes, goes or changes its height, on the same ease as the card.
    EasedNumber {
        id: slide
        motion: "hoverEase"
        target: 0
    }
    readonly property real shift: ReduceMotion.on ? 0 : slide.value
    readonly property real cardExtent: cardLoader.visible ? cardLoader.height + spacing : 0
    property real shownExtent: 0
    property bool laidOut: false
    property bool remakingCard: false
    onCardExtentChanged: {
        const offset = slide.value + shownExtent - cardExtent
        shownExtent = cardExtent
        if (!laidOut)
            return
        slide.target = offset
        slide.from = offset
        slide.target = 0
    }
    // Called later as the column's own method: a call still queued when the column goes is dropped.
    function markLaidOut() {
        laidOut = true
    }
    Component.onCompleted: {
        followRunOpenRow()
        shownExtent = cardExtent
        Qt.callLater(column.markLaidOut)
    }

    // The question card, made anew for each kind of question.
    Loader {
        id: cardLoader
        objectName: "questionCard"
        active: !column.recap && column.question !== null && !column.remakingCard
        visible: active
        width: column.width
        opacity: ReduceMotion.on ? 1 : arrival.value
        sourceComponent: Item {
            width: cardLoader.width
            implicitHeight: card.implicitHeight
            transform: Translate { y: ReduceMotion.on ? 0 : 16 * (1 - arrival.value) }
            QuestionCard {
                id: card
                width: parent.width
                question: column.question
                step: column.run ? PlanRules.questionStep(column.blocked,
                                                          column.openQuestions.length) : ""
                chat: column.run ? PlanRules.questionChat(column.run.planChat) : []
                thinking: column.run ? column.run.readingReply : false
                replies: !column.blocked
                hasSuggestion: column.run !== null && column.run.suggestedOption !== null
                               && column.run.suggestedOption !== undefined
                keysEnabled: !column.popoverOpen
                onPick: index => column.run.choose(index)
                onReply: text => column.run.reply(text)
            }
            DemoGlow {
                anchors.fill: parent
                worker: column.questionKind === "cameraName" ? "agent" : "code"
                tag: true
                radius: 8
            }
        }
    }

    // While the plan is read.
    SkeletonRow {
        visible: !column.recap && !column.hasReport
        width: column.width
        transform: Translate { y: column.shift }
        key: "WHERE"
    }
    SkeletonRow {
        visible: !column.recap && !column.hasReport
        width: column.width
        transform: Translate { y: column.shift }
        key: "FILED"
    }

    // The checks made.
    Column {
        objectName: "checks"
        transform: Translate { y: column.shift }
        visible: !column.recap && column.hasReport && column.checks.length > 0
        width: column.width
        spacing: 6
        Accessible.role: Accessible.Grouping
        Accessible.name: "What Vessik checked"
        Repeater {
            model: column.checks.slice(0, PlanRules.shownChecks(column.checks.length,
                                                               column.allChecks))
            Row {
                required property var modelData
                width: column.width
                spacing: 6
                Symbol {
                    y: 1
                    width: 12
                    height: 12
                    size: 12
                    name: modelData.tone === "ok" ? "checkmark.circle"
                        : modelData.tone === "warn" ? "exclamationmark.triangle" : "info.circle"
                    color: modelData.tone === "ok" ? Colors.okGreen
                         : modelData.tone === "warn" ? Colors.warnAmber : Colors.inkDim
                    Accessible.ignored: true
                }
                Text {
                    width: parent.width - 18
                    text: String(modelData.text)
                    font: Type.caption
                    color: modelData.tone === "warn" ? Colors.ink : Colors.inkDim
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
            }
        }
        AbstractButton {
            objectName: "checksToggle"
            readonly property string title: PlanRules.checksToggleTitle(column.checks.length,
                                                                        column.allChecks)
            visible: title.length > 0
            implicitWidth: toggleText.implicitWidth
            implicitHeight: toggleText.implicitHeight
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: title
            onClicked: column.allChecks = !column.allChecks
            background: Item {}
            contentItem: Text {
                id: toggleText
                text: parent.title
                textFormat: Text.PlainText
                font: Type.caption
                color: Colors.brassInk
            }
        }
    }

    // Where, how and under which names.
    Column {
        objectName: "rows"
        transform: Translate { y: column.shift }
        visible: !column.recap && column.hasReport
        width: column.width
        spacing: 0
        PlanRow {
            objectName: "whereRow"
            plan: column
            key: "to"
            label: "WHERE"
            headline: column.whereLine.length > 0 ? String(column.whereLine[0]) : ""
            detail: column.whereLine.length > 1 ? String(column.whereLine[1]) : ""
            panel: WherePanel { run: column.run; plan: column }
        }
        PlanRow {
            objectName: "filedRow"
            plan: column
            key: "filed"
            label: "FILED"
            headline: column.run ? PlanRules.filedTitle(column.run.layout, column.run.shootTag) : ""
            folders: column.landing.folders || []
            moreLine: PlanRules.moreFoldersLine(column.landing.more || 0)
            panel: FiledPanel { run: column.run }
        }
        PlanRow {
            objectName: "namesRow"
            plan: column
            key: "names"
            label: "NAMES"
            mono: true
            headline: column.namesLine.length > 1 && String(column.namesLine[1]).length > 0
                      ? String(column.namesLine[1])
                      : column.namesLine.length > 0 ? String(column.namesLine[0]) : ""
            detail: column.run ? PlanRules.namesMeta(column.run.cameraProfile
                                                     ? String(column.run.cameraProfile.name || "")
                                                     : "",
                                                     column.run.camera, column.run.otherNames,
                                                     column.run.isNewCamera, column.run.remember,
                                                     column.run.mode)
                               : ""
            panel: NamesPanel { run: column.run }
        }
    }

    // The footer: the places still being read, else the go line.
    Column {
        objectName: "placeReading"
        transform: Translate { y: column.shift }
        visible: !column.recap && column.hasReport && column.run.waitingForPlaces
                 && column.run.phonePlaces !== null && column.run.phonePlaces !== undefined
        width: column.width
        spacing: 6
        readonly property int done: visible ? Number(column.run.phonePlaces.done) : 0
        readonly property int total: visible ? Number(column.run.phonePlaces.total) : 0
        Item {
            width: parent.width
            height: 4
            Rectangle {
                anchors.fill: parent
                radius: 2
                color: Colors.surfaceRaised
            }
            Rectangle {
                width: parent.width * Math.max(0, Math.min(1, parent.parent.done
                                                               / Math.max(parent.parent.total, 1)))
                height: parent.height
                radius: 2
                color: Colors.brass
            }
        }
        Text {
            width: parent.width
            text: PlanRules.placeReadingLine(parent.done, parent.total)
            font: Type.caption
            color: Colors.inkDim
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }
    GoLine {
        objectName: "goLine"
        transform: Translate { y: column.shift }
        visible: !column.recap && column.hasReport && !column.run.waitingForPlaces
                 && column.runStage === 2 && column.openQuestions.length === 0
        width: column.width
        run: column.run
        question: visible ? column.run.goQuestion : null
        keysEnabled: !column.popoverOpen
    }

    // Once the carry has started.
    Text {
        objectName: "recap"
        visible: column.recap
        width: column.width
        text: column.run ? column.run.planRecap : ""
        font: Type.small
        color: Colors.inkDim
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    Item {
        objectName: "example"
        visible: column.recap && column.example.becomes !== undefined
        width: column.width
        implicitHeight: exampleText.implicitHeight + 16
        height: implicitHeight
        RoundedBox {
            anchors.fill: parent
            radius: 8
            color: Colors.canvas
        }
        Column {
            id: exampleText
            x: 12
            y: 8
            width: parent.width - 24
            spacing: 6
            Text {
                width: parent.width
                text: {
                    const original = String(column.example.original || "")
                    const parts = original.split("/").filter(part => part.length > 0)
                    return parts.length > 0 ? parts[parts.length - 1] : ""
                }
                font: Type.font("JetBrainsMono-Regular", 11)
                color: Colors.inkDim
                elide: Text.ElideMiddle
                textFormat: Text.PlainText
            }
            Text {
                objectName: "exampleBecomes"
                width: parent.width
                // A path breaks after a slash, not inside a folder's name.
                text: String(column.example.becomes || "").replace(/\//g, "/\u200B")
                font: Type.font("JetBrainsMono-Regular", 11)
                color: Colors.ink
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                textFormat: Text.PlainText
            }
        }
    }
}
