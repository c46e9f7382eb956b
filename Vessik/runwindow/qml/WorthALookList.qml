import QtQuick
import QtQuick.Controls
import Vessik.Look
import Vessik.RunWindow

// Files that copied fine but may not be keepers: a heading with the count, a row per flag (three
// unless all are shown), the show-all control and "Save list…", and a footnote. While the checks
// run the heading and footnote say so.
Column {
    id: list
    property var flags: []
    property bool reviewing: false
    property bool allFlags: false
    signal toggle()
    signal reveal(string path)
    signal saveList()

    readonly property int count: flags ? flags.length : 0
    readonly property var showAll: HandBackRules.showAllFlags(allFlags, count)
    spacing: 6

    Text {
        objectName: "worthHeading"
        text: HandBackRules.flagsHeading(list.reviewing, list.count)
        font: Type.font("JetBrainsMono-SemiBold", 10, 1.9)
        color: Colors.inkDim
    }
    Repeater {
        model: list.allFlags ? list.flags : list.flags.slice(0, 3)
        FlagRow {
            required property var modelData
            width: list.width
            flag: modelData
            onReveal: list.reveal(modelData.path)
        }
    }
    Row {
        objectName: "flagControls"
        visible: list.count > 0
        spacing: 12
        AbstractButton {
            visible: list.showAll !== null && list.showAll !== undefined
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: visible ? String(list.showAll) : ""
            onClicked: list.toggle()
            contentItem: Text {
                text: visible ? String(list.showAll) : ""
                font: Type.caption
                color: Colors.brassInk
            }
            background: Item {}
        }
        AbstractButton {
            id: save
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: "Save list\u2026"
            ToolTip.visible: hovered
            ToolTip.delay: 700
            ToolTip.text: HandBackRules.saveListHelp()
            onClicked: list.saveList()
            contentItem: Text {
                text: "Save list\u2026"
                font: Type.caption
                color: Colors.brassInk
            }
            background: Item {}
        }
    }
    Text {
        objectName: "worthFootnote"
        width: list.width
        text: HandBackRules.flagsFootnote(list.reviewing)
        font: Type.caption
        color: Colors.inkDim
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
}
