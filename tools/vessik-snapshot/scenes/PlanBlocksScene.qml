import QtQuick
import Vessik.Look
import Vessik.RunWindow

// One building block of the plan column, by "block": a choice row, a field, a list heading or
// note, a skeleton row or a place row, with the fixture's values.
Item {
    id: scene
    property var fixture: ({})
    property string block: ""
    readonly property real blockWidth: fixture.width !== undefined ? fixture.width : 320
    implicitWidth: blockWidth + 32
    implicitHeight: (loader.item ? loader.item.implicitHeight : 0) + 32

    function value(key, otherwise) {
        return fixture[key] !== undefined ? fixture[key] : otherwise
    }

    Loader {
        id: loader
        x: 16
        y: 16
        width: scene.blockWidth
        sourceComponent: scene.block === "choice-row" ? choiceRow
                       : scene.block === "plan-field" ? planField
                       : scene.block === "list-heading" ? listHeading
                       : scene.block === "list-note" ? listNote
                       : scene.block === "skeleton-row" ? skeletonRow
                       : placeRow
    }
    Component {
        id: choiceRow
        ChoiceRow {
            width: scene.blockWidth
            title: scene.value("title", "")
            detail: scene.value("detail", null)
            selected: scene.value("selected", false)
            enabled: scene.value("enabled", true)
            hovering: scene.value("hovering", false)
        }
    }
    Component {
        id: planField
        PlanField {
            width: scene.blockWidth
            label: scene.value("label", "")
            text: scene.value("text", "")
            mono: scene.value("mono", false)
        }
    }
    Component {
        id: listHeading
        ListHeading { availableWidth: scene.blockWidth; text: scene.value("text", "") }
    }
    Component {
        id: listNote
        ListNote { width: scene.blockWidth; text: scene.value("text", "") }
    }
    Component {
        id: skeletonRow
        SkeletonRow { width: scene.blockWidth; key: scene.value("key", "") }
    }
    Component {
        id: placeRow
        PlaceNameRow {
            width: scene.blockWidth
            found: scene.value("found", "")
            count: scene.value("count", 0)
            name: scene.value("name", scene.value("found", ""))
            Component.onCompleted: {
                if (scene.fixture.draft !== undefined)
                    draft = scene.fixture.draft
            }
        }
    }
}
