import QtQuick
import Vessik.Onboarding

// The first-run flow over the real model the tool makes from the fixture, at 1100 × 760 unless
// the tool is given another size.
Item {
    id: scene
    property var fixture: ({})
    property var model
    property bool fillsSize: true
    implicitWidth: 1100
    implicitHeight: 760
    OnboardingView {
        anchors.fill: parent
        model: scene.model
    }
}
