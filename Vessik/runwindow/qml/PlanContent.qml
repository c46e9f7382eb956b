import QtQuick
import Vessik.Look
import Vessik.RunWindow

// The Plan column: a short summary once the plan is done and folded away; while it is open, the
// plan itself (PlanColumn).
Column {
    id: content
    property var desk: null
    readonly property var run: desk ? desk.run : null
    readonly property bool folded: desk ? desk.isFolded(1) : false

    width: parent ? parent.width : 0
    spacing: 4

    // Folded: what the plan was.
    Text {
        objectName: "newCount"
        visible: content.folded
        width: content.width
        text: content.run ? content.run.newCountLabel : ""
        font.family: Type.rowTitle.family
        font.pixelSize: Type.rowTitle.pixelSize
        font.weight: Font.DemiBold
        color: Colors.ink
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
    Text {
        objectName: "footnote"
        readonly property string line: content.run && content.run.planFootnote
            ? content.run.planFootnote.filter(part => String(part).length > 0).join(" · ") : ""
        visible: content.folded && line.length > 0
        width: content.width
        text: line
        font: Type.caption
        color: Colors.inkDim
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    Text {
        objectName: "where"
        visible: content.folded
        width: content.width
        text: content.run && content.run.whereLine && content.run.whereLine.length > 0
              ? "to " + content.run.whereLine[0] : "to "
        font: Type.caption
        color: Colors.inkDim
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    Text {
        objectName: "layout"
        visible: content.folded
        width: content.width
        text: content.run && content.run.layoutLabel && content.run.layoutLabel.length > 0
              ? content.run.layoutLabel[0] : ""
        font: Type.caption
        color: Colors.inkDim
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    Text {
        objectName: "folder"
        readonly property string folder: content.run ? content.run.planFolder : ""
        visible: content.folded && folder.length > 0
        width: content.width
        // A path breaks after a slash, not inside a folder's name.
        text: folder.replace(/\//g, "/\u200B")
        font: Type.font("JetBrainsMono-Regular", 11)
        color: Colors.inkDim
        elide: Text.ElideMiddle
        maximumLineCount: 2
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        textFormat: Text.PlainText
    }

    // Open: the plan itself.
    PlanColumn {
        objectName: "planColumn"
        visible: !content.folded
        width: content.width
        run: content.run
        onPopoverOpenChanged: if (content.desk) content.desk.popoverOpen = popoverOpen
    }
}
