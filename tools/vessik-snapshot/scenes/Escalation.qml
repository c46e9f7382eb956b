import QtQuick
import Vessik.Look

Item {
    id: scene
    property var fixture: ({})
    readonly property bool fillsWidth: true
    implicitWidth: note.implicitWidth
    implicitHeight: note.implicitHeight
    EscalationNote {
        id: note
        width: scene.width > 0 ? scene.width : implicitWidth
        sentence: fixture.sentence !== undefined ? fixture.sentence
                  : "Two files did not match their copies."
        heading: fixture.heading !== undefined ? fixture.heading : "Files to check"
        items: fixture.items !== undefined ? fixture.items : ["DCIM/100CANON/IMG_0001.CR3",
                                                              "DCIM/100CANON/IMG_0002.CR3"]
        tone: fixture.tone !== undefined ? Colors.named(fixture.tone) : undefined
    }
}
