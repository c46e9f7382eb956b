import QtQuick
import Vessik.Look

// A title over an optional detail, the detail wrapping onto as many lines as it needs. A detail
// left undefined is absent; an empty one still takes its line. `detailLines` caps the detail.
Column {
    id: pair
    property string title
    property var detail
    property int detailLines: 0
    spacing: 2

    Text {
        width: parent.width
        text: pair.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Type.small
        color: Colors.ink
        Accessible.ignored: true
    }
    Text {
        width: parent.width
        visible: pair.detail !== undefined && pair.detail !== null
        text: visible ? String(pair.detail) : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: pair.detailLines > 0 ? pair.detailLines : 100000
        elide: pair.detailLines > 0 ? Text.ElideRight : Text.ElideNone
        font: Type.caption
        color: Colors.inkDim
        Accessible.ignored: true
    }
}
