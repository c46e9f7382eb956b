import QtQuick
import Vessik.Look

// A caption, a figure and a detail of up to two lines, read as one element.
Column {
    id: fact
    property string caption
    property string value
    property string detail
    spacing: 2
    Accessible.role: Accessible.StaticText
    Accessible.name: [caption, value, detail].filter(t => t.length > 0).join(", ")

    Text {
        width: parent.width
        text: fact.caption
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Type.caption
        color: Colors.inkDim
        Accessible.ignored: true
    }
    Text {
        width: parent.width
        text: fact.value
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.family: Type.bodyStrong.family
        font.weight: Type.bodyStrong.weight
        font.pixelSize: 15
        color: Colors.ink
        Accessible.ignored: true
    }
    Text {
        width: parent.width
        text: fact.detail
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        font: Type.caption
        color: Colors.inkDim
        Accessible.ignored: true
    }
}
