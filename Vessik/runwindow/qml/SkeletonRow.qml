import QtQuick
import Vessik.Look

// A plan row still being read: its key and two breathing bars, under a hairline.
Item {
    id: row
    property string key: ""

    width: parent ? parent.width : 300
    implicitHeight: bars.height + 16
    Accessible.role: Accessible.StaticText
    Accessible.name: "Reading"

    Rectangle {
        width: row.width
        height: 1
        color: Colors.hairline
    }
    Text {
        x: 0
        y: 8
        width: 54
        text: row.key
        font: Type.font("JetBrainsMono-SemiBold", 10, 1.9)
        color: Colors.inkDim
        textFormat: Text.PlainText
        Accessible.ignored: true
    }
    Column {
        id: bars
        x: 62
        y: 8
        spacing: 6
        SkeletonBar { width: 110 }
        SkeletonBar { width: 170 }
    }
}
