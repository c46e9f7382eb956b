import QtQuick
import Vessik.Look

// A phone seen from the front, 120 × 236, its screen showing one moment of the connection:
// "trust", "grid", "locked" or "done", drawn by the kit's phone painter (the share clip draws
// the same). Read as one element: the name and what the phone does.
Item {
    id: phone
    property string screen: "grid"
    property string name: ""

    implicitWidth: 120
    implicitHeight: 236
    Accessible.role: Accessible.Graphic
    Accessible.name: screen === "trust" ? name + ", asking whether to trust this computer"
                   : screen === "locked" ? name + ", locked"
                   : screen === "done" ? name + ", backed up" : name

    PhoneFace {
        objectName: "face"
        width: 120
        height: 236
        anchors.centerIn: parent
        screen: phone.screen
        dark: Appearance.dark
        Accessible.ignored: true
    }
}
