import QtQuick
import QtQuick.Controls
import Vessik.Look

// The general pane: replay set-up, and the code-and-agent switch.
Item {
    id: view
    signal replaySetup()

    implicitWidth: 520
    implicitHeight: column.implicitHeight + 64

    Column {
        id: column
        anchors.fill: parent
        anchors.margins: 32
        spacing: 20
        Row {
            spacing: 16
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Show code and agent"
                font: Type.body
                color: Colors.ink
            }
            Switch {
                objectName: "traceSwitch"
                anchors.verticalCenter: parent.verticalCenter
                checked: Trace.isOn
                onToggled: Trace.isOn = checked
            }
        }
        StyledButton {
            text: "Replay setup"
            enabled: app.store.onboarded
            onClicked: view.replaySetup()
        }
    }
}
