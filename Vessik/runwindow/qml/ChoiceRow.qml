import QtQuick
import QtQuick.Templates as T
import Vessik.Look

// One choice of a change panel: a check mark that keeps its room, the title and an optional
// one-line detail; a raised fill while selected or hovered. Disabled rows are drawn at half
// opacity and take no clicks.
T.AbstractButton {
    id: row
    property string title: ""
    property var detail: null
    property bool selected: false
    // Follows the pointer; scenes may set it.
    property bool hovering: hovered
    readonly property bool hasDetail: detail !== null && detail !== undefined

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : 0.5
    implicitWidth: 8 + mark.width + 8 + Math.max(titleText.implicitWidth,
                                                 hasDetail ? detailText.implicitWidth : 0) + 8
    implicitHeight: texts.implicitHeight + 12
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.checkable: true
    Accessible.checked: selected

    background: RoundedBox {
        radius: 8
        color: row.selected || row.hovering ? Colors.surfaceRaised : "transparent"
        borderColor: row.visualFocus ? Colors.brass : "transparent"
        borderWidth: row.visualFocus ? 1 : 0
    }
    contentItem: Item {
        implicitHeight: texts.implicitHeight
        Symbol {
            id: mark
            x: 8
            y: 6 + (titleText.implicitHeight - height) / 2
            width: 12
            height: 12
            name: "checkmark"
            size: 12
            weight: Font.DemiBold
            color: Colors.brassInk
            opacity: row.selected ? 1 : 0
            Accessible.ignored: true
        }
        Column {
            id: texts
            x: mark.x + mark.width + 8
            y: 6
            width: Math.max(0, row.width - x - 8)
            spacing: 1
            Text {
                id: titleText
                width: parent.width
                text: row.title
                font: Type.caption
                color: Colors.ink
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                Accessible.ignored: true
            }
            Text {
                id: detailText
                visible: row.hasDetail
                width: parent.width
                text: row.hasDetail ? String(row.detail) : ""
                font: Type.font("JetBrainsMono-Regular", 11)
                color: Colors.inkDim
                elide: Text.ElideMiddle
                maximumLineCount: 1
                textFormat: Text.PlainText
                Accessible.ignored: true
            }
        }
    }
}
