import QtQuick
import QtQuick.Layouts
import Vessik.Look
import Vessik.FrontDesk

// One saved copy: a dot that is green while its drive is here, its label and drive, its state.
RowLayout {
    id: row
    property var copyRow: ({})
    readonly property string state: DeskScreenRules.copyRowState(copyRow)
    spacing: 8
    Accessible.role: Accessible.StaticText
    Accessible.name: (copyRow.label || "") + " · " + (copyRow.name || "") + ", " + state

    Rectangle {
        objectName: "copyDot"
        Layout.alignment: Qt.AlignVCenter
        width: 8
        height: 8
        radius: 4
        color: row.copyRow.pluggedIn ? Colors.okGreen : Colors.lineStrong
        Accessible.ignored: true
    }
    Text {
        objectName: "copyName"
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        textFormat: Text.StyledText
        text: "<b>" + escaped(row.copyRow.label) + "</b> · " + escaped(row.copyRow.name)
        font: Type.small
        color: Colors.ink
        // One line; a long drive's name is shortened at its end.
        elide: Text.ElideRight
        maximumLineCount: 1
        LayoutCheck.mayOverflow: true
        Accessible.ignored: true
        function escaped(s) {
            return String(s || "").replace(/&/g, "&amp;").replace(/</g, "&lt;")
        }
    }
    Text {
        objectName: "copyState"
        Layout.leftMargin: 8
        text: row.state
        textFormat: Text.PlainText
        font: Type.caption
        color: Colors.inkDim
        Accessible.ignored: true
    }
}
