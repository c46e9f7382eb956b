import QtQuick
import QtQuick.Templates as T
import Vessik.Look

// One way to split: a radio mark, the title and (for Sort's collections) a subtitle, on a
// bordered box that turns gold when picked. A choice not available is dimmed. Read as one button.
T.AbstractButton {
    id: choice
    property var option: ({})
    readonly property bool picked: !!option.picked
    readonly property bool hasSubtitle: option.subtitle !== undefined && option.subtitle !== null
    implicitHeight: words.implicitHeight + 16
    opacity: option.available ? 1 : 0.5
    focusPolicy: Qt.StrongFocus
    checkable: false
    Accessible.role: Accessible.RadioButton
    Accessible.checkable: true
    Accessible.checked: picked
    Accessible.name: [option.title || "", hasSubtitle ? option.subtitle : ""]
                     .filter(t => t.length > 0).join(", ")

    background: Rectangle {
        radius: 8
        color: choice.picked ? Qt.rgba(Colors.brass.r, Colors.brass.g, Colors.brass.b, 0.06)
                             : "transparent"
        border.width: choice.visualFocus ? 2 : 1
        border.color: choice.picked || choice.visualFocus ? Colors.brass : Colors.hairline
    }
    contentItem: Item {
        Symbol {
            id: mark
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            size: 13
            name: choice.picked ? "largecircle.fill.circle" : "circle"
            color: choice.picked ? Colors.brass : Colors.inkDim
            Accessible.ignored: true
        }
        Column {
            id: words
            x: mark.x + mark.width + 8
            anchors.verticalCenter: parent.verticalCenter
            width: choice.width - x - 12
            spacing: 1
            Text {
                width: parent.width
                text: choice.option.title || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Type.small
                color: Colors.ink
                Accessible.ignored: true
            }
            Text {
                visible: choice.hasSubtitle
                width: parent.width
                text: visible ? choice.option.subtitle : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Type.micro.family
                font.pixelSize: 11
                color: Colors.inkDim
                Accessible.ignored: true
            }
        }
    }
}
