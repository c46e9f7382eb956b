import QtQuick
import Vessik.Look

// A figure over its caption: the value on one line, shrinking to 70 % before it is cut.
Column {
    id: figure
    property string value
    property string caption
    spacing: 2

    Text {
        width: parent.width
        text: figure.value
        textFormat: Text.PlainText
        font.family: Type.bodyStrong.family
        font.weight: Type.bodyStrong.weight
        font.pixelSize: 15
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 11
        elide: Text.ElideRight
        color: Colors.ink
        Accessible.ignored: true
    }
    Text {
        width: parent.width
        text: figure.caption
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        font: Type.micro
        color: Colors.inkDim
        Accessible.ignored: true
    }
}
