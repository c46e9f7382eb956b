import QtQuick
import QtQuick.Controls
import Vessik.Look
import Vessik.RunWindow

// Under the plan, once nothing is left to answer: the go button (Return), then "Add a second
// copy" with one copy and a place for it, or "Back to one copy" with two.
Column {
    id: line
    property var run: null
    property var question: null
    property bool keysEnabled: true
    readonly property var options: question && question.options ? question.options : []
    readonly property string extra: run ? PlanRules.goLineExtra(run.copyCount,
                                                                run.secondCopyChoices, run.report)
                                        : "none"
    readonly property string why: question && question.why ? String(question.why) : ""

    width: parent ? parent.width : 320
    spacing: 6

    CenteredFlow {
        width: line.width
        spacing: 8
        leading: true
        StyledButton {
            id: go
            objectName: "go"
            visible: line.options.length > 0
            buttonStyle: "primary"
            text: line.options.length > 0 ? String(line.options[0].label) : ""
            onClicked: line.run.choose(0)
        }
        PlanMenuButton {
            id: secondCopy
            objectName: "addSecondCopy"
            visible: line.extra === "addSecondCopy"
            text: "Add a second copy"
            symbol: "plus"
            rows: line.run && line.run.secondCopyChoices ? line.run.secondCopyChoices : []
            row: PlanMenuRow {
                required property var modelData
                title: PlanRules.targetText(modelData, line.run.volumes)
                symbol: PlanRules.isThisComputer(modelData) ? "desktopcomputer" : "externaldrive"
                onClicked: {
                    // Editing the copies redraws the plan and with it this row: what the call
                    // needs is taken before.
                    const run = line.run
                    const target = modelData
                    secondCopy.menu.close()
                    run.startEditingCopies()
                    run.setTarget(target, 2)
                }
            }
        }
        StyledButton {
            objectName: "backToOneCopy"
            visible: line.extra === "backToOneCopy"
            buttonStyle: "ghost"
            text: "Back to one copy"
            onClicked: line.run.copyCount = 1
        }
    }
    Text {
        visible: line.options.length === 0 && line.why.length > 0
        width: line.width
        text: line.why
        font: Type.caption
        color: Colors.inkDim
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: line.keysEnabled && go.visible && line.visible
                 && !(line.Window.activeFocusItem !== null
                      && line.Window.activeFocusItem.cursorPosition !== undefined)
        onActivated: line.run.choose(0)
    }
}
