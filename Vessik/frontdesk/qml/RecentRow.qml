import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vessik.Look

// One past sort or tidy: its folder, what it made and when, and Open while its folder is here.
// Every row is at least 36 points high, so the list reads evenly; the layout sets its own
// implicit height, so the floor is the text's minimum height.
RowLayout {
    id: row
    property var recent: ({})
    property var open: function () {}
    readonly property bool sorted: recent.kind === "sorted"
    spacing: 8
    Accessible.role: Accessible.Grouping
    Accessible.name: (recent.title || "") + (recent.detail || "")

    Text {
        objectName: "recentText"
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        Layout.minimumHeight: 36
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.StyledText
        text: "<b>" + escaped(row.recent.title) + "</b><font color=\"" + Colors.inkDim + "\">"
              + escaped(row.recent.detail) + "</font>"
        font: Type.small
        color: Colors.ink
        // One line, shortened in the middle so the date stays in sight.
        elide: Text.ElideMiddle
        maximumLineCount: 1
        LayoutCheck.mayOverflow: true
        function escaped(s) {
            return String(s || "").replace(/&/g, "&amp;").replace(/</g, "&lt;")
        }
    }
    Text {
        objectName: "recentTag"
        Layout.leftMargin: 8
        text: row.sorted ? "SORTED" : "TIDIED"
        textFormat: Text.PlainText
        font: Type.font("JetBrainsMono-SemiBold", 9, 1.71)
        color: Colors.inkDim
    }
    StyledButton {
        id: openButton
        objectName: "recentOpen"
        visible: !!row.recent.reachable
        buttonStyle: "quiet"
        text: "Open"
        font: Type.smallStrong
        contentItem: Text {
            text: "Open"
            font: Type.smallStrong
            color: Colors.brassInk
            verticalAlignment: Text.AlignVCenter
        }
        VessikToolTip {
            visible: !row.sorted && parent.hovered
            text: "Refine its folders, or undo"
        }
        onClicked: row.open()
    }
    Text {
        objectName: "recentGone"
        visible: !row.recent.reachable
        text: "not plugged in"
        font: Type.caption
        color: Colors.inkDim
    }
}
