import QtQuick
import Vessik.Look
import Vessik.Mirror

// Inside a drive card, once compared: what the drive lacks (or received), its room, the folders
// of what it lacks, the folder-list button and the clash line.
Column {
    id: column
    property var card: ({})
    property int side: 1
    signal foldersPressed()

    spacing: 6
    topPadding: 6
    readonly property font smallFont: Type.caption
    readonly property font smallStrongFont: Qt.font({ family: Type.caption.family, pixelSize: 12,
                                                       weight: Font.DemiBold })

    Rectangle {
        width: column.width
        height: 1
        color: Colors.hairline
        y: 0
    }
    Text {
        text: card.title || ""
        textFormat: Text.PlainText
        font: Type.font("JetBrainsMono-SemiBold", 10, 1.9)
        color: Colors.inkDim
    }
    IconLine {
        width: column.width
        visible: !card.lacks
        symbol: "checkmark.circle"
        text: "Nothing: it has everything the other drive has"
        color: Colors.okGreen
        font: column.smallFont
    }
    IconLine {
        width: column.width
        visible: !!card.lacks
        symbol: card.received ? "checkmark.circle" : "arrow.down.circle"
        text: card.lackingLine || ""
        color: card.received ? Colors.okGreen : Colors.ink
        font: column.smallStrongFont
    }
    IconLine {
        width: column.width
        visible: !!card.lacks && !!card.roomLine
        symbol: card.roomFits ? "checkmark.circle" : "exclamationmark.triangle"
        text: card.roomFits ? "Room for it" : (card.roomLine || "")
        color: card.roomFits ? Colors.inkDim : Colors.warnAmber
        font: column.smallFont
    }
    // The names are cut where the rows read alike, so two days of one long shoot keep their
    // dates (the mono font gives every character one width).
    TextMetrics {
        id: advance
        font: Type.font("JetBrainsMono-Regular", 11)
        text: "0"
    }
    readonly property var folders: card.lacks ? (card.folders || []) : []
    readonly property var folderNames: FolderCut.rows(folders, Math.floor(
        (column.width - 22 - folders.reduce((widest, f) => Math.max(widest,
            String(f.count).length), 0) * advance.advanceWidth) / Math.max(1, advance.advanceWidth)))
    Repeater {
        model: column.folders
        FolderRow {
            required property var modelData
            required property int index
            width: column.width
            name: column.folderNames[index] ?? modelData.name
            count: modelData.count
            tip: modelData.tip
        }
    }
    Text {
        id: folderButton
        visible: !!card.lacks && !!card.folderButton
        text: card.folderButton || ""
        textFormat: Text.PlainText
        font: column.smallFont
        color: Colors.brassInk
        activeFocusOnTab: visible
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: column.foldersPressed()
        Keys.onSpacePressed: column.foldersPressed()
        TapHandler { onTapped: column.foldersPressed() }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -2
            visible: folderButton.activeFocus
            color: "transparent"
            border.color: Colors.brass
            radius: 3
        }
    }
    Text {
        width: column.width
        visible: !!card.lacks && !!card.clashLine
        text: card.clashLine || ""
        textFormat: Text.PlainText
        font: column.smallFont
        color: Colors.inkDim
        wrapMode: Text.Wrap
    }
}
