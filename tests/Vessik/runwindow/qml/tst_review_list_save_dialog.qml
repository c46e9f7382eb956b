import QtQuick
import QtQuick.Dialogs
import QtTest
import Vessik.RunWindow

Item {
    id: root
    width: 800
    height: 600

    // Stands in for the run model: the save request and the two answers.
    QtObject {
        id: fakeRun
        signal reviewListSaveAsked(string suggestedName, string folder)
        property var saved: []
        property int cancelled: 0
        function saveReviewList(path) {
            saved = saved.concat([path])
            return true
        }
        function cancelReviewListSave() {
            cancelled += 1
        }
    }

    ReviewListSaveDialog {
        id: save
        run: fakeRun
    }

    TestCase {
        name: "ReviewListSaveDialog"
        when: windowShown

        readonly property string suggested: "Worth a look - Pip's #2 - 2026-12-13.txt"
        readonly property string folder: "/tmp/Down loads"

        function init() {
            fakeRun.saved = []
            fakeRun.cancelled = 0
        }
        function cleanup() {
            save.dialog.close()
        }

        function test_asksForAPlainTextFileInTheFolderWithTheName() {
            verify(!save.dialog.visible)
            fakeRun.reviewListSaveAsked(suggested, folder)
            verify(save.dialog.visible)
            compare(save.dialog.fileMode, FileDialog.SaveFile)
            compare(save.dialog.nameFilters, ["Plain text (*.txt)"])
            compare(save.localPath(save.dialog.currentFolder), folder)
            compare(save.localPath(save.dialog.selectedFile), folder + "/" + suggested)
        }

        function test_theChosenPathGoesBackToTheModel() {
            fakeRun.reviewListSaveAsked(suggested, folder)
            save.dialog.accept()
            compare(fakeRun.saved, [folder + "/" + suggested])
            compare(fakeRun.cancelled, 0)
        }

        function test_cancellingTellsTheModel() {
            fakeRun.reviewListSaveAsked(suggested, folder)
            save.dialog.reject()
            compare(fakeRun.saved, [])
            compare(fakeRun.cancelled, 1)
        }

        function test_withoutAFolderTheNameIsStillSuggested() {
            fakeRun.reviewListSaveAsked(suggested, "")
            verify(save.dialog.visible)
            compare(save.localPath(save.dialog.selectedFile),
                    save.localPath(save.dialog.currentFolder) + "/" + suggested)
        }
    }
}
