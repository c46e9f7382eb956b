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

    // A flag that arrives once the list shows fades in; rows already seen stay as they are when
    // the rows are made again.
    property bool laidOut: false
    property var seenPaths: ({})
    Component.onCompleted: Qt.callLater(() => list.laidOut = true)

    Text {
        objectName: "worthHeading"
        text: HandBackRules.flagsHeading(list.reviewing, list.count)
        textFormat: Text.PlainText
        font: Type.font("JetBrainsMono-SemiBold", 10, 1.9)
        color: Colors.inkDim
    }
    Repeater {
        model: list.allFlags ? list.flags : list.flags.slice(0, 3)
        FlagRow {
            id: flagRow
            required property var modelData
            objectName: "flagRow"
            width: list.width
            flag: modelData
            opacity: ReduceMotion.on ? 1 : appear.value
            onReveal: list.reveal(modelData.path)
            EasedNumber {
                id: appear
                motion: "hoverEase"
                target: 1
            }
            Component.onCompleted: {
                const path = String(modelData.path)
                if (list.laidOut && !list.seenPaths[path]) {
                    appear.target = 0
                    appear.from = 0
                    appear.target = 1
                }
                list.seenPaths[path] = true
            }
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
                textFormat: Text.PlainText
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
            VessikToolTip {
                visible: parent.hovered
                text: HandBackRules.saveListHelp()
            }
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
