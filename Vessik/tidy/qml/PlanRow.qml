import QtQuick
import Vessik.Look

// One option row of the plan screen: its caption in a 64-wide slot, the content, and for the
// Where row a Change button at the end; a rule along the top.
Item {
    id: row
    property string caption
    property bool changeable: false
    default property alias content: slot.data
    signal change()
    width: parent ? parent.width : 300
    implicitHeight: Math.max(slot.childrenRect.height, changeButton.visible ? changeButton.height : 0) + 24
    height: implicitHeight

    Rectangle { width: parent.width; height: 1; color: Colors.hairline }
    SectionHeading {
        x: 0
        y: 12 + 3
        width: 64
        heading: row.caption
    }
    Item {
        id: slot
        x: 64 + 12
        y: 12
        width: row.width - x - (changeButton.visible ? changeButton.width + 12 : 0)
        height: childrenRect.height
    }
    LinkButton {
        id: changeButton
        visible: row.changeable
        anchors.right: parent.right
        y: 12
        text: "Change"
        onClicked: row.change()
    }
}
