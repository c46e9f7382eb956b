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
        id: folderText
        objectName: "folder"
        readonly property string folder: content.run ? content.run.planFolder : ""
        visible: content.folded && folder.length > 0
        width: content.width
        text: content.pathLines(folder, width)
        font: Type.font("JetBrainsMono-Regular", 11)
        color: Colors.inkDim
        textFormat: Text.PlainText
    }
    FontMetrics { id: folderMetrics; font: folderText.font }

    // At most two lines of a path, broken only after a "/" (a folder's name may hold spaces), and
    // each cut marked with an ellipsis: a name too long for its line loses its middle, and a path
    // longer than two lines keeps its first line and the rest with its middle left out.
    function pathLines(path, width) {
        if (path.length === 0 || width <= 0)
            return path
        const room = width - 1
        const fits = text => folderMetrics.advanceWidth(text) <= room
        const cut = text => fits(text) ? text : folderMetrics.elidedText(text, Qt.ElideMiddle, room)
        const pieces = path.match(/[^/]*\/|[^/]+$/g)
        const lines = [""]
        for (const piece of pieces) {
            const last = lines.length - 1
            if (lines[last].length > 0 && !fits(lines[last] + piece))
                lines.push(piece)
            else
                lines[last] += piece
        }
        if (lines.length > 2)
            return cut(lines[0]) + "\n" + cut(lines.slice(1).join(""))
        return lines.map(cut).join("\n")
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
