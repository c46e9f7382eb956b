import QtQuick
import Vessik.Library
import Vessik.Look
import Vessik.RunWindow

// One sorted folder: for now its title, each visible collection's name over its tiles, and the
// tray of checked files while anything is checked.
Item {
    id: view
    property var model
    property bool searching: false
    readonly property bool drawsScrollContent: DeskEnvironment.drawsScrollContent
    // Read again when the collections or the search change.
    readonly property var rows: model ? (model.collectionNames, model.query, model.visibleRows())
                                      : []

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
                model: view.rows
                Column {
                    id: row
                    required property var modelData
                    width: parent.width
                    spacing: 10
                    topPadding: 12
                    Text {
                        width: parent.width
                        text: row.modelData.name
                        font: Type.font("system", 15, 0, Font.DemiBold)
                        color: Colors.ink
                        elide: Text.ElideRight
                    }
                    Flow {
                        width: parent.width
                        spacing: 14
                        Repeater {
                            model: row.modelData.paths
                            ClipTile {
                                required property string modelData
                                model: view.model
                                path: modelData
                                rowID: row.modelData.id
                            }
                        }
                    }
                }
            }
            // Room for the tray over the last row.
            Item { width: 1; height: view.model && view.model.checkedCount > 0 ? 110 : 20 }
        }
    }
    SortTray {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: Math.min(parent.width - 32, Math.max(implicitWidth, 720))
        model: view.model
        visible: view.model !== null && view.model !== undefined && view.model.checkedCount > 0
    }
}
