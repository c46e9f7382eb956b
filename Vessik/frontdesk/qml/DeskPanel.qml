import QtQuick
import Vessik.Look

// One panel of the desk's right column: its content in a card with a hairline border, brass
// while the panel is the one the desk points at.
Item {
    id: panel
    property bool highlighted: false
    property string name: ""
    default property alias content: column.data
    readonly property color borderColor: highlighted ? Qt.rgba(Colors.brass.r, Colors.brass.g,
                                                               Colors.brass.b, 0.55)
                                                     : Colors.hairline
    implicitHeight: column.implicitHeight + 40
    Accessible.role: Accessible.Grouping
    Accessible.name: name

    RoundedBox {
        objectName: "panelBox"
        anchors.fill: parent
        radius: 12
        color: Colors.surface
        borderColor: panel.borderColor
        borderWidth: 1
    }
    Column {
        id: column
        x: 20
        y: 20
        width: panel.width - 40
        spacing: 12
    }
}
