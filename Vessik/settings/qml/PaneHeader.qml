import QtQuick
import Vessik.Look

// The first element of every settings pane: a serif title over a wrapping subtitle.
Column {
    id: header
    property string title
    property string subtitle

    spacing: 6
    Text {
        text: header.title
        textFormat: Text.PlainText
        font: Type.serifTitle
        color: Colors.ink
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Text {
        width: header.width
        text: header.subtitle
        textFormat: Text.PlainText
        font: Type.small
        color: Colors.inkDim
        wrapMode: Text.WordWrap
    }
}
