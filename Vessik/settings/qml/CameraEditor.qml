import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vessik.Look

// The open editor under a camera's row: name, prefix, folder plan and mode, each written
// through the history by the camera's key as it changes. The fields read the stored values
// back, so the prefix shows its normal form while the user types.
Item {
    id: editor
    property QtObject settings
    property var camera: ({})
    property var layouts: []
    // Rounds the bottom corners to follow the table's when the editor is its last part.
    property real bottomRadius: 0

    objectName: "cameraEditor"
    implicitHeight: column.implicitHeight + 32

    RoundedBox {
        anchors.fill: parent
        radius: editor.bottomRadius
        color: Colors.canvas
    }
    Rectangle {
        width: parent.width
        height: Math.max(0, parent.height - editor.bottomRadius)
        color: Colors.canvas
    }

    Column {
        id: column
        x: 18
        y: 16
        width: parent.width - 36
        spacing: 8
        RowLayout {
            width: parent.width
            spacing: 6
            TextField {
                objectName: "nameField"
                color: Colors.ink
                placeholderTextColor: Colors.inkDim
                background: Rectangle {
                    radius: 6
                    color: Colors.surface
                    border.color: Colors.lineStrong
                    border.width: 1
                }
                Layout.fillWidth: true
                placeholderText: "Camera name"
                text: editor.camera.nameText
                onTextEdited: editor.settings.renameCamera(editor.camera.key, text)
            }
            TextField {
                objectName: "prefixField"
                color: Colors.ink
                placeholderTextColor: Colors.inkDim
                background: Rectangle {
                    radius: 6
                    color: Colors.surface
                    border.color: Colors.lineStrong
                    border.width: 1
                }
                Layout.preferredWidth: 70
                placeholderText: "Prefix"
                font: Type.font("JetBrainsMono-Regular", 12)
                text: editor.camera.prefixText
                onTextEdited: {
                    editor.settings.setCameraPrefix(editor.camera.key, text)
                    // The stored form wins even when it did not change ("_" stores nothing).
                    text = Qt.binding(function () { return editor.camera.prefixText })
                }
            }
        }
        VessikSegmented {
            objectName: "layoutPicker"
            compact: true
            options: [0, 1, 2, 3, 4]
            selection: editor.camera.layout
            label: function (option) { return editor.layouts[option] }
            property bool rebinding: false
            onSelectionChanged: {
                if (rebinding)
                    return
                if (selection !== editor.camera.layout && selection >= 0)
                    editor.settings.setCameraLayout(editor.camera.key, selection)
                rebinding = true
                selection = Qt.binding(function () { return editor.camera.layout })
                rebinding = false
            }
        }
        VessikSegmented {
            objectName: "modePicker"
            compact: true
            options: ["askFirst", "autopilot"]
            selection: editor.camera.autopilot ? "autopilot" : "askFirst"
            isDisabled: function (option) { return option === "autopilot" && !editor.camera.available }
            label: function (option) { return option === "autopilot" ? "Autopilot" : "Ask first" }
            VessikToolTip {
                visible: editor.camera.tooltip !== "" && modeHover.hovered
                text: editor.camera.tooltip
            }
            HoverHandler { id: modeHover }
            property bool rebinding: false
            onSelectionChanged: {
                if (rebinding)
                    return
                const current = editor.camera.autopilot ? "autopilot" : "askFirst"
                if (selection !== current)
                    editor.settings.setCameraMode(editor.camera.key, selection)
                rebinding = true
                selection = Qt.binding(function () {
                    return editor.camera.autopilot ? "autopilot" : "askFirst"
                })
                rebinding = false
            }
        }
    }
}
