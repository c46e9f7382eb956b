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
        signal meetCardSaveAsked(string suggestedName, string folder)
        property var saved: []
        property int cancelled: 0
        function saveMeetCardTo(path) {
            saved = saved.concat([path])
            return true
        }
        function cancelMeetCardSave() {
            cancelled += 1
        }
    }

    MeetCardSaveDialog {
        id: save
        run: fakeRun
    }

    TestCase {
        name: "MeetCardSaveDialog"
        when: windowShown

        readonly property string suggested: "Meet-Pip #2.png"
        readonly property string folder: "/tmp/My Pictures"

        function init() {
            fakeRun.saved = []
            fakeRun.cancelled = 0
        }
        function cleanup() {
            save.dialog.close()
        }

        function test_asksForAPngInThePicturesFolderAndAnswersTheModel() {
            fakeRun.meetCardSaveAsked(suggested, folder)
            verify(save.dialog.visible)
            compare(save.dialog.fileMode, FileDialog.SaveFile)
            compare(save.dialog.nameFilters, ["PNG image (*.png)"])
            compare(save.localPath(save.dialog.currentFolder), folder)
            compare(save.localPath(save.dialog.selectedFile), folder + "/" + suggested)
            save.dialog.accept()
            compare(fakeRun.saved, [folder + "/" + suggested])
            compare(fakeRun.cancelled, 0)
        }

        function test_withoutPicturesTheDialogsOwnFolderAndCancelTellsTheModel() {
            fakeRun.meetCardSaveAsked(suggested, "")
            verify(save.dialog.visible)
            compare(save.localPath(save.dialog.selectedFile),
                    save.localPath(save.dialog.currentFolder) + "/" + suggested)
            save.dialog.reject()
            compare(fakeRun.saved, [])
            compare(fakeRun.cancelled, 1)
        }
    }
}
