import QtQuick
import Vessik.Look
import Vessik.Tidy

// One stage column's content as the Tidy window draws it (column 1–4), over a Tidier loaded from
// the fixture's "tidier": the content comes from a Tidy view of its own that is never shown, so
// it is chosen and made exactly as there. `calls` logs what its controls call and write, and the
// view states they change, once the first frame is drawn.
Item {
    id: scene
    property var fixture: ({})
    readonly property alias calls: recorder.calls
    readonly property int column: fixture.column !== undefined ? fixture.column : 1
    implicitWidth: fixture.width !== undefined ? fixture.width : 320
    implicitHeight: fixture.height !== undefined ? fixture.height : 700

    RecordedTidier { id: recorder }
    TidyView {
        id: view
        visible: false
        width: 0
        height: 0
        tidier: recorder
        reduceMotion: true
        peekCheckIn: scene.fixture.peekCheckIn === true
        showAllFolders: scene.fixture.showAllFolders === true
        onPeekCheckInChanged: recorder.log("set: peekCheckIn = " + peekCheckIn)
        onShowAllFoldersChanged: recorder.log("set: showAllFolders = " + showAllFolders)
    }

    Rectangle { anchors.fill: parent; color: Colors.canvas }
    Flickable {
        x: 16
        y: 12
        width: scene.width - 32
        height: scene.height - 12
        contentHeight: content.height + 16
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Loader {
            id: content
            objectName: "column" + scene.column
            width: parent.width
            sourceComponent: scene.column >= 1 && scene.column <= 4 ? view.contentFor(scene.column - 1)
                                                                     : null
        }
    }
    function startRecording() { recorder.recording = true }
}
