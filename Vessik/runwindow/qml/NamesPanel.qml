import QtQuick
import Vessik.Look
import Vessik.RunWindow

// The NAMES row's panel: the camera's name and the other cameras' names, the camera's own file
// names or a prefix, and whether the next check-in asks first or carries by itself.
Column {
    id: panel
    property var run: null
    readonly property var camera: run ? run.camera : null
    readonly property var others: camera && camera.others ? camera.others : []
    readonly property bool keepsNames: run !== null && (run.layout === "asShot"
                                                         || (!!camera && !!camera.keepsNames))
    readonly property string presetPrefix: PlanRules.presetPrefix(camera)
    readonly property string prefix: run ? run.prefix : ""

    width: parent ? parent.width : 324
    spacing: 4

    ListHeading { text: panel.others.length > 0 ? "CAMERA NAMES" : "CAMERA NAME" }
    PlanField {
        objectName: "cameraNameField"
        width: panel.width
        label: panel.others.length > 0 ? String(panel.camera.displayName) + " name" : "Camera name"
        text: panel.run ? panel.run.cameraName : ""
        onEdited: value => panel.run.cameraName = value
    }
    Repeater {
        model: panel.others
        PlanField {
            required property var modelData
            width: panel.width
            label: PlanRules.modelName(modelData) + " name"
            text: {
                const names = panel.run.otherNames || {}
                const given = names[modelData.id]
                return given !== undefined ? String(given) : PlanRules.modelName(modelData)
            }
            onEdited: value => panel.run.setOtherCameraName(modelData.id, value)
        }
    }

    ListNote {
        visible: panel.keepsNames
        text: "Files keep the camera's own names, so the tools that pair or find them still can."
    }
    ListHeading {
        visible: !panel.keepsNames
        text: "FILE NAMES"
    }
    ChoiceRow {
        objectName: "prefixRow"
        visible: !panel.keepsNames
        width: panel.width
        title: "Prefix " + panel.presetPrefix
        detail: "Before each file's own name"
        selected: panel.prefix !== ""
        onClicked: {
            if (panel.prefix === "" && panel.presetPrefix !== "")
                panel.run.prefix = panel.presetPrefix
        }
    }
    Item {
        visible: !panel.keepsNames && panel.prefix !== ""
        width: panel.width
        height: 36
        PlanField {
            objectName: "prefixField"
            x: 8
            width: 70
            label: "Prefix"
            mono: true
            text: panel.prefix
            onEdited: value => panel.run.prefix = value
        }
    }
    ChoiceRow {
        visible: !panel.keepsNames
        width: panel.width
        title: "Keep original names"
        selected: panel.prefix === ""
        onClicked: {
            if (panel.prefix !== "")
                panel.run.prefix = ""
        }
    }

    ListHeading { text: "NEXT TIME" }
    ChoiceRow {
        width: panel.width
        title: "Ask me first"
        selected: panel.run !== null && panel.run.mode === "askFirst"
        onClicked: {
            if (panel.run.mode !== "askFirst")
                panel.run.mode = "askFirst"
        }
    }
    ChoiceRow {
        objectName: "autopilotRow"
        width: panel.width
        title: "Autopilot"
        detail: panel.run && panel.run.autopilotEligible ? "Carries as soon as it's plugged in"
                                                         : "Offered after a few clean runs"
        selected: panel.run !== null && panel.run.mode === "autopilot"
        enabled: panel.run !== null && panel.run.autopilotEligible
        onClicked: {
            if (panel.run.mode !== "autopilot")
                panel.run.mode = "autopilot"
        }
    }
}
