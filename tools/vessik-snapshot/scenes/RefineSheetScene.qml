import QtQuick
import Vessik.Tidy

// The refine sheet alone, 980 × 600, over a Tidier loaded from the fixture's "tidier"; `calls`
// logs what its controls call and write, once the first frame is drawn.
Item {
    id: scene
    property var fixture: ({})
    readonly property alias calls: recorder.calls
    implicitWidth: 980
    implicitHeight: 600
    width: 980
    height: 600

    RecordedTidier { id: recorder }
    RefineSheet {
        tidier: recorder
        visible: true
        onDismissed: recorder.refining = null
    }
    function startRecording() { recorder.recording = true }
}
