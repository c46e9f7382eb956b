import QtQuick
import QtQuick.Controls
import Vessik.Look
import Vessik.Sorting

// One collection of the plan: its name (editable in place, but never the catch-all's), where the
// name came from, and how many files it holds. Return or leaving the field commits; the field
// keeps what was typed until the new name comes back from the sorter.
Item {
    id: planRow
    property var row: ({})
    property var rename: function (name) {}
    property bool drawsScrollContent: false
    property string title: ""
    readonly property string shown: SortWords.shownTitle(row.id || "", row.name || "")
    readonly property bool plain: row.id === "other" || drawsScrollContent

    implicitHeight: Math.max(nameField.implicitHeight, plainName.implicitHeight, 20) + 16
    onShownChanged: planRow.title = planRow.shown
    Component.onCompleted: planRow.title = planRow.shown

    function commit() {
        const name = SortWords.committedName(planRow.title, planRow.shown)
        if (name === null)
            planRow.title = planRow.shown
        else
            planRow.rename(name)
    }

    Item {
        id: nameBox
        x: 0
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, planRow.width - sourceLabel.width - count.width - 8 - 8 - 8)
        height: Math.max(nameField.implicitHeight, plainName.implicitHeight)
        // Plain, the whole name shows, on as many lines as it takes.
        Text {
            id: plainName
            visible: planRow.plain
            width: parent.width
            anchors.verticalCenter: parent.verticalCenter
            text: planRow.plain ? planRow.shown : ""
            textFormat: Text.PlainText
            font: Type.bodyStrong
            color: Colors.ink
            wrapMode: Text.Wrap
        }
        TextField {
            id: nameField
            objectName: "name"
            visible: !planRow.plain
            enabled: visible
            width: parent.width
            anchors.verticalCenter: parent.verticalCenter
            padding: 0
            background: null
            placeholderText: "Name"
            placeholderTextColor: Colors.inkDim
            text: planRow.title
            font: Type.bodyStrong
            color: Colors.ink
            selectionColor: Colors.brass
            selectedTextColor: Colors.onBrass
            onTextEdited: planRow.title = text
            onActiveFocusChanged: if (!activeFocus && visible) planRow.commit()
            // Return commits and stops here: it never reaches the sheet's make button.
            Keys.onReturnPressed: event => { planRow.commit(); event.accepted = true }
            Keys.onEnterPressed: event => { planRow.commit(); event.accepted = true }
            Accessible.name: placeholderText
            VessikToolTip {
                visible: parent.hovered
                delay: 600
                text: "Click to rename. The files keep their names."
            }
        }
    }
    Text {
        id: sourceLabel
        anchors.right: count.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: SortWords.sourceLabel(planRow.row.source || "files")
        textFormat: Text.PlainText
        font: Type.caption
        color: Colors.inkDim
    }
    Text {
        id: count
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(44, implicitWidth)
        horizontalAlignment: Text.AlignRight
        text: SortWords.grouped(planRow.row.count || 0)
        textFormat: Text.PlainText
        font: Type.font("JetBrainsMono-Regular", 12)
        color: Colors.ink
    }
}
