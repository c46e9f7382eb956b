import QtQuick
import Vessik.Look

// One finding: its symbol, the title over an optional detail, the count at the end, on the
// title's baseline; a rule along the top separates consecutive rows. Read as one element.
Item {
    id: row
    property var finding: ({})
    readonly property string detail: finding.detail || ""
    width: parent ? parent.width : 240
    implicitHeight: words.implicitHeight + 12
    height: implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: [finding.title || "", detail, finding.count || ""]
                     .filter(t => t.length > 0).join(", ")

    Rectangle { width: parent.width; height: 1; color: Colors.hairline }
    Symbol {
        id: mark
        // Centred on the title's first line.
        y: 6 + (titleMetrics.height - height) / 2
        name: row.finding.symbol || ""
        size: 11
        width: 12
        height: 12
        color: Colors.inkDim
        Accessible.ignored: true
    }
    TitleAndDetail {
        id: words
        x: mark.width + 8
        y: 6
        width: row.width - x - 8 - count.width - 8
        title: row.finding.title || ""
        detail: row.detail.length > 0 ? row.detail : undefined
    }
    Text {
        id: count
        anchors.right: parent.right
        // The same size as the title's: on its first line, on its baseline.
        y: 6
        text: row.finding.count || ""
        textFormat: Text.PlainText
        font.family: Type.smallStrong.family
        font.weight: Type.smallStrong.weight
        font.pixelSize: Type.smallStrong.pixelSize
        color: Colors.ink
        Accessible.ignored: true
    }
    FontMetrics { id: titleMetrics; font: Type.small }
}
