import QtQuick
import Vessik.Look

// A boxed caution: an amber "!" beside one paragraph. Read as the paragraph alone.
Item {
    id: note
    property string text: ""

    implicitWidth: bang.implicitWidth + 10 + paragraph.implicitWidth + 28
    implicitHeight: Math.max(bang.implicitHeight, paragraph.contentHeight) + 24

    Accessible.role: Accessible.StaticText
    Accessible.name: text

    RoundedBox {
        anchors.fill: parent
        radius: 8
        color: Colors.surface
        borderColor: Colors.hairline
        borderWidth: 1
    }
    Text {
        id: bang
        x: 14
        // Level with the paragraph's first baseline.
        y: 12 + paragraph.baselineOffset - baselineOffset
        text: qsTr("!")
        font: Type.font("system", Type.caption.pixelSize, 0, Font.Black)
        color: Colors.warnAmber
        Accessible.ignored: true
    }
    Text {
        id: paragraph
        x: bang.x + bang.implicitWidth + 10
        y: 12
        width: note.width > 0 ? Math.max(0, note.width - x - 14) : implicitWidth
        text: note.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Type.caption
        color: Colors.ink
        Accessible.ignored: true
    }
}
