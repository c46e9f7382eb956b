import QtQuick
import Vessik.Tidy

// The Tidy window's view over a Tidier loaded from the fixture's "tidier". `calls` logs the
// operations the view called, the fields it wrote and its own view states, once the first frame
// is drawn.
TidyView {
    id: scene
    property var fixture: ({})
    readonly property alias calls: recorder.calls
    width: parent ? parent.width : 1240
    height: parent ? parent.height : 800
    implicitWidth: 1240
    implicitHeight: 800
    tidier: RecordedTidier { id: recorder }
    peekCheckIn: fixture.peekCheckIn === true
    showAllFolders: fixture.showAllFolders === true
    reduceMotion: fixture.reduceMotion === true
    onPeekCheckInChanged: recorder.log("set: peekCheckIn = " + peekCheckIn)
    onShowAllFoldersChanged: recorder.log("set: showAllFolders = " + showAllFolders)
    // Called by the tool after the first frame.
    function startRecording() { recorder.recording = true }
}
