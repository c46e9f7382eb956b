import QtQuick
import QtQuick.Layouts
import Vessik.Look

// The one or two saved copies every run writes to: how many, where each is, how full, and a
// warning when both sit on one drive. Every change is written to the history at once.
Column {
    id: pane
    property QtObject settings
    // The seam of the folder panel: calls done(url) with the chosen folder, or never.
    property var chooseFolder
    property bool wantsSecond: false
    readonly property var copies: { settings.revision; return settings.copies(wantsSecond) }

    spacing: 16

    RowLayout {
        width: pane.width
        spacing: 16
        PaneHeader {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignBottom
            title: "Copies"
            subtitle: "Where Vessik carries everything. The stamp always says how many copies you got."
        }
        VessikSegmented {
            objectName: "copyCount"
            Layout.alignment: Qt.AlignBottom
            // The header's long subtitle wraps; the two counts keep their whole words.
            Layout.minimumWidth: implicitWidth
            options: [1, 2]
            selection: pane.copies.count >= 2 ? 2 : 1
            label: function (option) { return option === 1 ? "1 copy" : "2 copies" }
            // The pick is handed on, then the control shows the count again (guarded: putting
            // the binding back notifies too).
            property bool rebinding: false
            onSelectionChanged: {
                if (rebinding || selection === (pane.copies.count >= 2 ? 2 : 1))
                    return
                pane.wantsSecond = selection === 2
                pane.settings.setCopyCount(selection)
                rebinding = true
                selection = Qt.binding(function () { return pane.copies.count >= 2 ? 2 : 1 })
                rebinding = false
            }
        }
    }
    Item {
        width: pane.width
        height: copyColumn.implicitHeight
        RoundedBox {
            anchors.fill: parent
            radius: 12
            color: Colors.surface
            borderColor: Colors.hairline
            borderWidth: 1
        }
        Column {
            id: copyColumn
            width: parent.width
            Repeater {
                model: pane.copies.rows.length
                Column {
                    required property int index
                    readonly property var modelData: pane.copies.rows[index] || ({})
                    width: copyColumn.width
                    CopyRow {
                        objectName: "copyRow" + (index + 1)
                        width: parent.width
                        copy: modelData
                        drives: pane.copies.drives
                        computerTitle: pane.copies.computer
                        onPickDrive: function (drive) { pane.settings.pickDrive(index, drive) }
                        onPickComputer: pane.settings.pickComputer(index)
                        onChooseFolder: {
                            const row = index
                            pane.chooseFolder(function (url) { pane.settings.pickFolder(row, url) })
                        }
                    }
                    Rectangle {
                        visible: index < pane.copies.rows.length - 1
                        width: parent.width
                        height: 1
                        color: Colors.hairline
                    }
                }
            }
        }
    }
    Row {
        objectName: "sameDriveWarning"
        visible: !!pane.copies.warning
        spacing: 6
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: "exclamationmark.triangle"
            size: 12
            color: Colors.warnAmber
        }
        Text {
            text: pane.copies.warning || ""
            textFormat: Text.PlainText
            font: Type.caption
            color: Colors.warnAmber
        }
    }
    Text {
        width: pane.width
        text: "Two folders on the same drive count as one copy. Folders in iCloud Drive aren't guaranteed to stay on this computer."
        font: Type.caption
        color: Colors.inkDim
        wrapMode: Text.WordWrap
    }
}
