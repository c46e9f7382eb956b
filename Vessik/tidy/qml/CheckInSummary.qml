import QtQuick
import Vessik.Look

// The folded first column: the folder, its count, its dates and cameras, and Open.
Column {
    id: summary
    property var tidier
    property var words: ({})
    signal open()
    spacing: 4

    Text {
        width: parent.width
        text: summary.tidier.sourceName
        textFormat: Text.PlainText
        // The folded column is narrow: the folder's whole name wraps rather than losing its end.
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        font: Type.smallStrong
        color: Colors.ink
    }
    Repeater {
        model: {
            var f = summary.words.findings || {};
            var lines = [f.countLine || ""];
            if (f.dateSpan) lines.push(f.dateSpan);
            lines.push(f.cameraCount || "");
            return lines;
        }
        Text {
            width: summary.width
            text: modelData
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Type.caption
            color: Colors.inkDim
        }
    }
    Item { width: 1; height: 6 }
    LinkButton {
        objectName: "open"
        text: "Open"
        onClicked: summary.open()
    }
}
