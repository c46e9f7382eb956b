import QtQuick
import QtQuick.Dialogs

// The save dialog of the worth-a-look list. The run model asks with the suggested name and the
// folder to start in; the chosen file's path goes back to it, or the cancel.
Item {
    id: root
    objectName: "reviewListSaveDialog"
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
        // The window showing this item, once it has one.
        parentWindow: root.Window.window
        fileMode: FileDialog.SaveFile
        nameFilters: ["Plain text (*.txt)"]
        defaultSuffix: "txt"
        onAccepted: root.run.saveReviewList(root.localPath(selectedFile))
        onRejected: root.run.cancelReviewListSave()
    }

    Connections {
        target: root.run
        ignoreUnknownSignals: true
        function onReviewListSaveAsked(suggestedName, folder) {
            // Without a Downloads folder the dialog starts where it would anyway.
            const start = folder !== "" ? folder : root.localPath(dialog.currentFolder)
            if (folder !== "")
                dialog.currentFolder = root.fileUrl(folder)
            dialog.selectedFile = start !== "" ? root.fileUrl(start + "/" + suggestedName)
                                               : encodeURIComponent(suggestedName)
            dialog.open()
        }
    }
}
