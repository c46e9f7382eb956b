import QtQuick
import Vessik.Look

// The trace's strip over the moments given, oldest first.
Item {
    property var fixture: ({})
    property bool fillsWidth: true
    implicitWidth: 900
    implicitHeight: 58
    Component.onCompleted: {
        Trace.isOn = fixture.traceOn !== undefined ? fixture.traceOn : true
        for (const m of (fixture.moments || []))
            Trace.post(m.worker || "code", m.text || "")
    }
    DemoFeed {
        width: parent.width
    }
}
