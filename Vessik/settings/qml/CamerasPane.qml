import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vessik.Look

// Every remembered camera with its name, prefix, folder plan and what happens when it plugs in;
// one editor at a time under its row. Every edit goes to the history at once, by camera key.
Column {
    id: pane
    property QtObject settings
    property string editing: ""
    readonly property var rows: { settings.revision; return settings.cameras() }
    readonly property var layouts: settings.layoutLabels()

    function toggleEditing(key) {
        editing = editing === key ? "" : key
    }

    spacing: 16

    PaneHeader {
        width: pane.width
        title: "Cameras"
        subtitle: "Remembered by serial number, so any card from the same camera works."
    }
    Text {
        objectName: "noCameras"
        visible: pane.rows.length === 0
        width: pane.width
        text: "No cameras yet. Vessik remembers each camera after its first run."
        font: Type.caption
        color: Colors.inkDim
        wrapMode: Text.WordWrap
    }
    Item {
        objectName: "cameraTable"
        visible: pane.rows.length > 0
        width: pane.width
        height: table.implicitHeight
        RoundedBox {
            anchors.fill: parent
            radius: 12
            color: Colors.surface
        }
        Column {
            id: table
            width: parent.width
            RowLayout {
                x: 18
                width: parent.width - 36
                height: implicitHeight + 16
                spacing: 12
                Text { text: "Camera"; Layout.fillWidth: true; font: Type.micro; color: Colors.inkDim }
                Text { text: "Prefix"; Layout.preferredWidth: 110; font: Type.micro; color: Colors.inkDim }
                Text { text: "Folders"; Layout.preferredWidth: 110; font: Type.micro; color: Colors.inkDim }
                Text { text: "When it plugs in"; Layout.preferredWidth: 110; font: Type.micro; color: Colors.inkDim }
                Item { Layout.preferredWidth: 70; implicitHeight: 1 }
            }
            // Counted, not the rows themselves: an edit must not make the open editor afresh.
            Repeater {
                model: pane.rows.length
                Column {
                    id: record
                    required property int index
                    readonly property var modelData: pane.rows[index] || ({})
                    readonly property bool open: pane.editing === modelData.key
                    width: table.width
                    Rectangle {
                        width: parent.width
                        height: 1
                        color: Colors.hairline
                    }
                    RowLayout {
                        objectName: "cameraRow_" + record.modelData.key
                        x: 18
                        width: parent.width - 36
                        height: implicitHeight + 24
                        spacing: 12
                        Text {
                            objectName: "cameraLabel"
                            Layout.fillWidth: true
                            textFormat: Text.StyledText
                            text: "<b>" + pane.escaped(record.modelData.name) + "</b>"
                                  + "<font color=\"" + Colors.inkDim + "\"> · "
                                  + pane.escaped(record.modelData.make) + "</font>"
                            font: Type.small
                            color: Colors.ink
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Text {
                            objectName: "prefixCell"
                            Layout.preferredWidth: 110
                            text: record.modelData.prefix
                            textFormat: Text.PlainText
                            font: record.modelData.prefixEmpty ? Type.small
                                                               : Type.font("JetBrainsMono-Regular", 12)
                            color: Colors.ink
                            elide: Text.ElideRight
                        }
                        Text {
                            objectName: "foldersCell"
                            Layout.preferredWidth: 110
                            text: record.modelData.folders
                            textFormat: Text.PlainText
                            font: Type.small
                            color: Colors.ink
                            elide: Text.ElideRight
                        }
                        Text {
                            objectName: "modeCell"
                            Layout.preferredWidth: 110
                            text: record.modelData.mode
                            textFormat: Text.PlainText
                            font: Type.small
                            color: record.modelData.autopilot ? Colors.brassInk : Colors.ink
                        }
                        Item {
                            Layout.preferredWidth: 70
                            implicitHeight: editButton.implicitHeight
                            GhostButton {
                                id: editButton
                                objectName: "editButton_" + record.modelData.key
                                anchors.horizontalCenter: parent.horizontalCenter
                                small: true
                                text: record.open ? "Done" : "Edit"
                                onClicked: pane.toggleEditing(record.modelData.key)
                            }
                        }
                    }
                    // Inside the table's outline: inset by its width, and rounded like the
                    // table at the bottom when it is the last row's.
                    Loader {
                        x: 1
                        width: parent.width - 2
                        height: item ? item.implicitHeight : 0
                        active: record.open
                        visible: active
                        sourceComponent: CameraEditor {
                            settings: pane.settings
                            camera: record.modelData
                            layouts: pane.layouts
                            bottomRadius: record.index === pane.rows.length - 1 ? 11 : 0
                        }
                    }
                }
            }
        }
        // The outline is drawn over the rows, so an open editor never covers it.
        RoundedBox {
            objectName: "cameraTableOutline"
            anchors.fill: parent
            radius: 12
            color: "transparent"
            borderColor: Colors.hairline
            borderWidth: 1
        }
    }

    function escaped(text) {
        return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }
}
