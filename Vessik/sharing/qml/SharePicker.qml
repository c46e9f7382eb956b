import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Vessik.Look
import Vessik.Sharing

// The share menu, opened by a counter: every new `request` opens it once, on the next turn of the
// event loop, at this item's bottom edge. Placing the picker opens nothing; a picker without a
// window when its menu is due shows nothing, and that request is spent.
Item {
    id: picker
    property int request: 0
    property var items: []        // the shared files: paths or file URLs
    property var saves: []        // [{title, symbol, file, folder: "movies" | "pictures"}]
    readonly property alias coordinator: coordinator
    readonly property alias menu: menu
    readonly property alias dialog: dialog
    property var entries: []
    property int openings: 0

    implicitWidth: 1
    implicitHeight: 1

    SharePickerCoordinator {
        id: coordinator
        onSaveAsked: (name, folder, filters) => {
            if (folder.toString() !== "")
                dialog.currentFolder = folder
            dialog.nameFilters = filters
            dialog.selectedFile = folder.toString() !== ""
                ? folder.toString() + "/" + encodeURIComponent(name)
                : encodeURIComponent(name)
            dialog.open()
        }
    }

    // Values given where the picker is placed reach it before it has begun; they open nothing.
    property bool begun: false
    Component.onCompleted: {
        coordinator.begin(request)
        coordinator.update(request, saves)
        begun = true
    }
    onRequestChanged: changed()
    onSavesChanged: changed()

    function changed() {
        if (begun && coordinator.update(request, saves))
            Qt.callLater(picker.openMenu)
    }
    function openMenu() {
        if (!picker.Window.window)
            return
        entries = coordinator.entries(items)
        if (entries.length === 0)
            return
        openings += 1
        menu.popup(picker, 0, picker.height)
    }

    VessikMenu {
        id: menu
        objectName: "shareMenu"
        // As wide as its widest entry: the style's fixed width cuts "Show in the file manager".
        width: {
            let widest = 0
            for (let i = 0; i < count; ++i) {
                const entry = itemAt(i)
                if (entry)
                    widest = Math.max(widest, entry.implicitWidth)
            }
            return Math.max(implicitWidth, widest + leftPadding + rightPadding)
        }
        Instantiator {
            model: picker.entries
            delegate: VessikMenuItem {
                id: entryItem
                required property var modelData
                objectName: "shareEntry"
                text: modelData.title
                Accessible.name: modelData.title
                contentItem: Row {
                    spacing: 8
                    leftPadding: 4
                    Item {
                        width: 15
                        height: 15
                        anchors.verticalCenter: parent.verticalCenter
                        Symbol {
                            anchors.fill: parent
                            visible: entryItem.modelData.symbol !== ""
                            name: entryItem.modelData.symbol
                            size: 13
                            color: Colors.ink
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: entryItem.modelData.title
                        font: Type.body
                        color: Colors.ink
                        textFormat: Text.PlainText
                    }
                }
                onTriggered: coordinator.choose(modelData, picker.items)
            }
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }

    FileDialog {
        id: dialog
        parentWindow: picker.Window.window
        fileMode: FileDialog.SaveFile
        onAccepted: coordinator.saveChosen(selectedFile)
        onRejected: coordinator.saveCancelled()
    }
}
