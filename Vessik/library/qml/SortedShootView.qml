import QtQuick
import Vessik.Look
import Vessik.RunWindow

// One sorted folder: for now its title and the names of its collections.
Item {
    id: view
    property var model
    property bool searching: false
    readonly property bool drawsScrollContent: DeskEnvironment.drawsScrollContent

    ScrollOrPlain {
        anchors.fill: parent
        plain: view.drawsScrollContent
        Column {
            x: 28
            y: 20
            width: parent.width - 56
            spacing: 8
            Text {
                width: parent.width
                text: view.model ? view.model.title : ""
                font: Type.font("system", 22, 0, Font.DemiBold)
                color: Colors.ink
                elide: Text.ElideRight
            }
            Repeater {
                model: view.model ? view.model.collectionNames : []
                Text {
                    required property string modelData
                    width: parent.width
                    text: modelData
                    font: Type.font("system", 15)
                    color: Colors.inkDim
                    elide: Text.ElideRight
                }
            }
        }
    }
}
