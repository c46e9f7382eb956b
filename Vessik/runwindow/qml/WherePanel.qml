import QtQuick
import Vessik.Look
import Vessik.RunWindow

// The WHERE row's panel: a chooser per copy, the second copy on offer while there is one copy,
// and the notes about what the first copy already holds.
Column {
    id: panel
    property var run: null
    property var plan: null
    readonly property int copies: run ? Math.max(1, Math.min(2, run.copyCount)) : 1
    readonly property var secondChoices: run && run.secondCopyChoices ? run.secondCopyChoices : []

    width: parent ? parent.width : 324
    spacing: 4

    Repeater {
        model: panel.copies
        CopyChooser {
            required property int index
            width: panel.width
            run: panel.run
            plan: panel.plan
            copy: index + 1
        }
    }
    ListHeading {
        visible: panel.run !== null && panel.run.copyCount === 1 && panel.secondChoices.length > 0
        text: "SECOND COPY, OPTIONAL"
    }
    Repeater {
        model: panel.run && panel.run.copyCount === 1 ? panel.secondChoices : []
        ChoiceRow {
            required property var modelData
            width: panel.width
            title: "Also copy to " + PlanRules.targetText(modelData, panel.run.volumes)
            onClicked: {
                panel.run.startEditingCopies()
                panel.run.setTarget(modelData, 2)
            }
        }
    }
    ListNote {
        visible: text.length > 0
        text: panel.run && panel.run.archiveNoteLine ? panel.run.archiveNoteLine : ""
    }
    ListNote {
        visible: text.length > 0
        text: panel.run && panel.run.layoutMixWarning ? panel.run.layoutMixWarning : ""
    }
}
