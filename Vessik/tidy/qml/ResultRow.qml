import QtQuick
import Vessik.Look

// One row of the hand back's results: its tone, the title over an optional detail, the count
// at the end on the title's line; a rule along the top. Read as one element.
Item {
    id: row
    property var result: ({})
    readonly property bool hasDetail: result.detail !== undefined && result.detail !== null
    width: parent ? parent.width : 240
    implicitHeight: words.implicitHeight + 12
    height: implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: [result.title || "", hasDetail ? result.detail : "", result.count || ""]
                     .filter(t => t.length > 0).join(", ")

    Rectangle { width: parent.width; height: 1; color: Colors.hairline }
    ToneIcon {
        id: icon
        y: 6 + (titleMetrics.height - height) / 2
        tone: row.result.tone || "info"
    }
    RowText {
        id: words
        x: icon.width + 8
        y: 6
        width: row.width - x - 8 - count.width
        title: row.result.title || ""
        detail: row.hasDetail ? row.result.detail : undefined
    }
    Text {
        id: count
        anchors.right: parent.right
        y: 6
        text: row.result.count || ""
        textFormat: Text.PlainText
        font.family: Type.smallStrong.family
        font.weight: Type.smallStrong.weight
        font.pixelSize: Type.smallStrong.pixelSize
        color: Colors.ink
        Accessible.ignored: true
    }
    FontMetrics { id: titleMetrics; font: Type.small }
}
