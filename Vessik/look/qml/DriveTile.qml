import QtQuick
import Vessik.Look

// One drive or copy as a tile: symbol, name, a line about the drive and a status mark, then a
// progress rail and a note with a count. Reads everything from `state` (label, meta, tone,
// progress, note, count, dashed). Progress that is NaN or infinite is no progress known.
Item {
    id: tile
    property var state: ({})
    property bool reduceMotion: ReduceMotion.on

    readonly property string tone: state && state.tone !== undefined ? String(state.tone) : "idle"
    readonly property bool dashed: !!(state && state.dashed)
    readonly property real fraction: {
        const p = state ? Number(state.progress) : NaN
        if (!isFinite(p) || p <= 0)
            return 0
        return Math.min(1, p)
    }
    readonly property bool done: {
        const p = state ? Number(state.progress) : NaN
        return isFinite(p) && p >= 1
    }
    readonly property color toneColor: tone === "live" ? Colors.brass
                                       : tone === "ok" ? Colors.okGreen
                                       : tone === "warn" ? Colors.warnAmber
                                       : tone === "bad" ? Colors.badRed : Colors.lineStrong
    readonly property bool showsBadge: !dashed && (tone === "ok" || tone === "warn" || tone === "bad")

    // The rail's fill eases linearly over 0.1 s; once there it reads no time, so a still tile
    // does not keep the clock ticking.
    property real fillFrom: fraction
    property real fillTo: fraction
    property real fillStart: 0
    readonly property real fill: fillFrom === fillTo ? fillTo
                                 : fillFrom + (fillTo - fillFrom)
                                   * Math.min(1, Math.max(0, (Clock.now - fillStart) / 0.1))
    onFillChanged: {
        if (fillFrom !== fillTo && Clock.now - fillStart >= 0.1)
            Qt.callLater(() => { tile.fillFrom = tile.fillTo })
    }
    property bool built: false
    Component.onCompleted: built = true
    onFractionChanged: {
        if (!built)
            return
        fillFrom = fill
        fillTo = fraction
        fillStart = Clock.now
    }

    // A tile too narrow for its name, or for its line about the drive, beside the drive's frame
    // (a waiting column, a long name) leaves the frame out and lets the name take two lines, so a
    // name like "This computer" or a line like "Copy 1 · 95.3 GB free" is read whole, not cut.
    readonly property real besideFrame: width - 32 - 40 - 2 * 12 - (showsBadge ? 16 : 8)
    readonly property bool compact: labelMetrics.advanceWidth > besideFrame
                                    || metaMetrics.advanceWidth > besideFrame
    TextMetrics {
        id: labelMetrics
        font.family: Type.rowTitle.family
        font.pixelSize: Type.rowTitle.pixelSize
        font.letterSpacing: Type.rowTitle.letterSpacing
        font.weight: Font.DemiBold
        text: tile.stringOf("label")
    }
    TextMetrics {
        id: metaMetrics
        font: Type.micro
        text: tile.stringOf("meta")
    }
    implicitWidth: 220
    implicitHeight: column.implicitHeight
    opacity: dashed ? 0.9 : 1
    Accessible.role: Accessible.StaticText
    Accessible.name: [stringOf("label"), stringOf("meta"), stringOf("note"), stringOf("count")]
                     .filter(s => s.length > 0).join(", ")

    function stringOf(key) {
        return state && state[key] !== undefined && state[key] !== null ? String(state[key]) : ""
    }

    Column {
        id: column
        width: tile.width
        Accessible.ignored: true

        Item {
            id: box
            width: parent.width
            height: row.implicitHeight + 32

            RoundedBox {
                anchors.fill: parent
                radius: 12
                color: Colors.surface
                borderColor: tile.dashed ? Colors.lineStrong : Colors.hairline
                borderWidth: 1
                dashOn: tile.dashed ? 5 : 0
                dashOff: tile.dashed ? 4 : 0
            }
            Row {
                id: row
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 12

                RoundedBox {
                    id: driveFrame
                    visible: !tile.compact
                    width: 40
                    height: 40
                    radius: 8
                    color: Colors.surfaceRaised
                    anchors.verticalCenter: parent.verticalCenter
                    Symbol {
                        anchors.centerIn: parent
                        name: "externaldrive"
                        size: 17
                        color: Colors.ink
                    }
                }
                Column {
                    id: texts
                    width: row.width - (tile.compact ? 0 : 40 + row.spacing) - mark.width
                           - row.spacing
                    spacing: 2
                    anchors.verticalCenter: parent.verticalCenter

                    Text {
                        objectName: "label"
                        width: parent.width
                        text: tile.stringOf("label")
                        textFormat: Text.PlainText
                        font.family: Type.rowTitle.family
                        font.pixelSize: Type.rowTitle.pixelSize
                        font.letterSpacing: Type.rowTitle.letterSpacing
                        font.weight: Font.DemiBold
                        color: Colors.ink
                        wrapMode: tile.compact ? Text.Wrap : Text.NoWrap
                        elide: Text.ElideRight
                        maximumLineCount: tile.compact ? 2 : 1
                        // The drive's name keeps to its line (two when compact): a name longer
                        // than that is cut at its end.
                        LayoutCheck.mayOverflow: true
                    }
                    Text {
                        id: metaText
                        objectName: "meta"
                        readonly property int form: captionMetrics.advanceWidth <= width ? 0
                                                    : microMetrics.advanceWidth <= width ? 1 : 2
                        width: parent.width
                        text: tile.stringOf("meta")
                        textFormat: Text.PlainText
                        font: form === 0 ? Type.caption : Type.micro
                        color: Colors.inkDim
                        wrapMode: form === 2 ? Text.Wrap : Text.NoWrap
                        maximumLineCount: form === 2 ? 2 : 1
                        elide: Text.ElideRight
                        TextMetrics { id: captionMetrics; font: Type.caption; text: metaText.text }
                        TextMetrics { id: microMetrics; font: Type.micro; text: metaText.text }
                    }
                }
                Item {
                    id: mark
                    width: tile.showsBadge ? 16 : 8
                    height: width
                    anchors.verticalCenter: parent.verticalCenter

                    Item {
                        objectName: "badge"
                        anchors.fill: parent
                        visible: tile.showsBadge
                        Accessible.ignored: true
                        Rectangle {
                            anchors.fill: parent
                            radius: 8
                            color: tile.toneColor
                        }
                        Symbol {
                            anchors.centerIn: parent
                            name: tile.tone === "bad" ? "xmark"
                                : tile.tone === "warn" ? "exclamationmark" : "checkmark"
                            size: 9
                            weight: Font.Black
                            color: Colors.canvas
                        }
                    }
                    StatusLight {
                        objectName: "light"
                        anchors.fill: parent
                        visible: !tile.showsBadge
                        color: tile.dashed ? Colors.lineStrong : tile.toneColor
                        live: tile.tone === "live" && !tile.reduceMotion
                        reduceMotion: tile.reduceMotion
                    }
                }
            }
        }
        Item { width: 1; height: 12 }
        Item {
            objectName: "rail"
            width: parent.width
            height: 4
            Rectangle {
                anchors.fill: parent
                radius: 2
                color: Colors.surfaceRaised
            }
            Rectangle {
                objectName: "railFill"
                width: parent.width * tile.fill
                height: parent.height
                radius: 2
                color: tile.toneColor
                visible: width > 0
            }
        }
        Item { width: 1; height: 8 }
        Row {
            id: bottom
            width: parent.width
            spacing: 6

            Symbol {
                id: check
                objectName: "check"
                visible: tile.tone === "ok" && tile.done
                anchors.verticalCenter: parent.verticalCenter
                name: "checkmark"
                size: 10
                weight: Font.Bold
                color: Colors.okGreen
            }
            Text {
                id: noteText
                objectName: "note"
                readonly property real room: bottom.width - countText.implicitWidth
                                             - 2 * bottom.spacing - 8
                                             - (check.visible ? check.width + bottom.spacing : 0)
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, Math.min(implicitWidth, room))
                text: tile.stringOf("note")
                textFormat: Text.PlainText
                font: Type.caption
                color: tile.tone === "warn" ? Colors.warnAmber
                     : tile.tone === "bad" ? Colors.badRed : Colors.inkDim
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Item {
                width: Math.max(8, noteText.room + 8 - noteText.width)
                height: 1
            }
            Text {
                id: countText
                anchors.verticalCenter: parent.verticalCenter
                text: tile.stringOf("count")
                textFormat: Text.PlainText
                font: Type.font("JetBrainsMono-Regular", 12)
                color: Colors.ink
            }
        }
    }
}
