import QtQuick
import QtQuick.Dialogs

// The save dialog of the meet card. The run model asks with the suggested name and the folder to
// start in ("" for the dialog's own); the chosen file's path goes back to it, or the cancel.
Item {
    id: root
    objectName: "meetCardSaveDialog"
    property var run: null
    readonly property alias dialog: dialog

    // Paths to file URLs and back, one component at a time, so spaces and "#" survive.
    function fileUrl(path) {
        return "file://" + path.split("/").map(encodeURIComponent).join("/")
    }
    function localPath(url) {
        return decodeURIComponent(String(url).replace(/^file:\/\//, ""))
    }

    FileDialog {
        id: dialog
        parentWindow: root.Window.window
        fileMode: FileDialog.SaveFile
        nameFilters: ["PNG image (*.png)"]
        defaultSuffix: "png"
        onAccepted: root.run.saveMeetCardTo(root.localPath(selectedFile))
        onRejected: root.run.cancelMeetCardSave()
    }

    Connections {
        target: root.run
        ignoreUnknownSignals: true
        function onMeetCardSaveAsked(suggestedName, folder) {
            const start = folder !== "" ? folder : root.localPath(dialog.currentFolder)
            if (folder !== "")
                dialog.currentFolder = root.fileUrl(folder)
            dialog.selectedFile = start !== "" ? root.fileUrl(start + "/" + suggestedName)
                                               : encodeURIComponent(suggestedName)
            dialog.open()
        }
    }
}
