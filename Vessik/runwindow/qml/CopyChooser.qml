import QtQuick
import Vessik.Look
import Vessik.RunWindow

// Where copy `copy` goes: every place a copy can go (copy 1's folder left out for copy 2), a
// folder of the user's choosing and, for copy 2, no second copy. Picking a place leaves the
// panel open; "Choose a folder…" closes it before the folder panel shows.
Column {
    id: chooser
    property var run: null
    property var plan: null
    property int copy: 1

    width: parent ? parent.width : 324
    spacing: 0

    ListHeading {
        text: chooser.run ? PlanRules.chooserHeading(chooser.copy, chooser.run.copyCount) : ""
    }
    Repeater {
        model: chooser.run ? PlanRules.copyChooser(chooser.copy, chooser.run.targets,
                                                   chooser.run.copyChoices, chooser.run.volumes)
                           : []
        ChoiceRow {
            required property var modelData
            width: chooser.width
            title: modelData.title
            selected: modelData.selected
            onClicked: {
                const run = chooser.run
                if (modelData.kind === "target") {
                    run.startEditingCopies()
                    run.setTarget(modelData.target, chooser.copy)
                } else if (modelData.kind === "chooseFolder") {
                    if (chooser.plan)
                        chooser.plan.changing = null
                    run.startEditingCopies()
                    run.chooseFolder(chooser.copy)
                } else {
                    run.copyCount = 1
                }
            }
        }
    }
}
