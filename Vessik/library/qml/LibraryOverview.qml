import QtQuick
import QtQuick.Controls
import Vessik.Look

// The "All sorts" page: the header with the search field, then the folders, trips and kinds as
// grids of tiles, or the search's results. Laid out as one list of lines (a section's title, a
// row of tiles, a result) so only the lines in view are made and ask for thumbnails.
Item {
    id: overview
    property var screen
    property bool plain: false
    readonly property alias searchField: field
    readonly property alias list: lines

    readonly property real contentWidth: Math.max(0, width - 56)
    readonly property int coverColumns: Math.max(1, Math.floor((contentWidth + 16) / (168 + 16)))
    readonly property int kindColumns: Math.max(1, Math.floor((contentWidth + 12) / (220 + 12)))

    readonly property var emptyLine: ({ items: [], hit: {}, text: "", title: "", detail: "" })

    function focusSearch() { if (!overview.plain) field.forceActiveFocus() }

    function chunks(items, columns) {
        const out = []
        for (let i = 0; i < items.length; i += columns)
            out.push(items.slice(i, i + columns))
        return out
    }
    readonly property var model: {
        const s = overview.screen
        if (!s) return []
        const out = []
        if (s.searching) {
            out.push({ kind: "summary", text: s.summary })
            for (const hit of s.hits) out.push({ kind: "hit", hit: hit })
            return out
        }
        out.push({ kind: "title", title: "Sorted folders", detail: String(s.covers.length) })
        for (const row of chunks(s.covers, coverColumns)) out.push({ kind: "covers", items: row })
        if (s.trips.length > 0) {
            out.push({ kind: "title", title: "Trips", detail: "across every folder", gap: true })
            for (const row of chunks(s.trips, coverColumns)) out.push({ kind: "covers", items: row })
        }
        if (s.kinds.length > 0) {
            out.push({ kind: "title", title: "Collections", detail: "by what's in them",
                       gap: true })
            for (const row of chunks(s.kinds, kindColumns)) out.push({ kind: "kinds", items: row })
        }
        if (s.closingNote !== "") out.push({ kind: "note", text: s.closingNote })
        return out
    }

    // The header: title and search field.
    Item {
        id: header
        width: parent.width
        height: 60
        Text {
            x: 28
            anchors.verticalCenter: parent.verticalCenter
            text: "All sorts"
            font: Type.font("system", 22, 0, Font.DemiBold)
            color: Colors.ink
        }
        Rectangle {
            id: fieldBox
            anchors.right: parent.right
            anchors.rightMargin: 28
            anchors.verticalCenter: parent.verticalCenter
            width: 280
            height: 38
            radius: 8
            color: Colors.canvas
            border.width: 1
            border.color: field.activeFocus ? Colors.brass : Colors.lineStrong
            Symbol {
                id: glass
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                name: "magnifyingglass"
                size: 13
                color: Colors.inkDim
                Accessible.ignored: true
            }
            TextField {
                id: field
                visible: !overview.plain
                x: glass.x + glass.width + 8
                anchors.verticalCenter: parent.verticalCenter
                width: fieldBox.width - x - 12 - (clear.visible ? clear.width + 8 : 0)
                background: null
                padding: 0
                placeholderText: "Search collections"
                placeholderTextColor: Colors.inkDim
                color: Colors.ink
                font: Type.font("system", 15)
                text: overview.screen ? overview.screen.query : ""
                onTextEdited: if (overview.screen) overview.screen.setQuery(text)
                Accessible.name: "Search collections"
            }
            Text {
                visible: overview.plain
                x: field.x
                anchors.verticalCenter: parent.verticalCenter
                width: field.width
                text: overview.screen && overview.screen.query !== "" ? overview.screen.query
                                                                      : "Search collections"
                textFormat: Text.PlainText
                color: overview.screen && overview.screen.query !== "" ? Colors.ink : Colors.inkDim
                font: Type.font("system", 15)
                elide: Text.ElideRight
            }
            Symbol {
                id: clear
                visible: overview.screen !== null && overview.screen !== undefined
                         && overview.screen.query !== ""
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                name: "xmark.circle.fill"
                size: 13
                color: Colors.inkDim
                objectName: "clearSearch"
                activeFocusOnTab: visible
                Accessible.role: Accessible.Button
                Accessible.name: "Clear search"
                Accessible.onPressAction: overview.screen.setQuery("")
                Keys.onSpacePressed: overview.screen.setQuery("")
                Keys.onReturnPressed: overview.screen.setQuery("")
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: -2
                    visible: clear.activeFocus
                    color: "transparent"
                    border.color: Colors.brass
                    radius: width / 2
                }
                TapHandler {
                    onTapped: overview.screen.setQuery("")
                }
            }
        }
    }
    Rectangle {
        id: rule
        y: header.height
        width: parent.width
        height: 1
        color: Colors.hairline
    }
    ListView {
        id: lines
        y: rule.y + 1
        width: parent.width
        height: parent.height - y
        clip: true
        interactive: !overview.plain
        boundsBehavior: Flickable.StopAtBounds
        topMargin: 20
        bottomMargin: 20
        model: overview.model
        reuseItems: false
        ScrollBar.vertical: VessikScrollBar {
            policy: overview.plain ? ScrollBar.AlwaysOff : ScrollBar.AsNeeded
        }
        delegate: Loader {
            required property var modelData
            x: 28
            width: overview.contentWidth
            sourceComponent: modelData.kind === "title" ? titleLine
                           : modelData.kind === "covers" ? coverLine
                           : modelData.kind === "kinds" ? kindLine
                           : modelData.kind === "note" ? noteLine
                           : modelData.kind === "summary" ? summaryLine : hitLine
            property var line: modelData
        }
    }

    Component {
        id: titleLine
        Item {
            width: parent ? parent.width : 0
            readonly property var line: parent && parent.line ? parent.line : overview.emptyLine
            implicitHeight: (line.gap ? 28 : 0) + titleText.height + 12
            Row {
                y: line.gap ? 28 : 0
                spacing: 8
                Text {
                    id: titleText
                    text: line.title
                    textFormat: Text.PlainText
                    font: Type.font("system", 22, 0, Font.DemiBold)
                    color: Colors.ink
                }
                Text {
                    anchors.baseline: titleText.baseline
                    text: line.detail
                    textFormat: Text.PlainText
                    font: Type.font("system", 12)
                    color: Colors.inkDim
                }
            }
        }
    }
    Component {
        id: coverLine
        Item {
            width: parent ? parent.width : 0
            readonly property var line: parent && parent.line ? parent.line : overview.emptyLine
            readonly property real tileWidth:
                (width - 16 * (overview.coverColumns - 1)) / overview.coverColumns
            implicitHeight: tiles.height + 16
            Row {
                id: tiles
                spacing: 16
                Repeater {
                    model: line.items
                    Cover {
                        required property var modelData
                        width: tileWidth
                        thumb: modelData.thumb
                        name: modelData.name
                        away: modelData.away
                        meta: modelData.meta
                        action: function () {
                            overview.screen.open(modelData.path,
                                                 modelData.query === undefined ? null
                                                                               : modelData.query)
                        }
                    }
                }
            }
        }
    }
    Component {
        id: kindLine
        Item {
            width: parent ? parent.width : 0
            readonly property var line: parent && parent.line ? parent.line : overview.emptyLine
            readonly property real tileWidth:
                (width - 12 * (overview.kindColumns - 1)) / overview.kindColumns
            implicitHeight: 52 + 12
            Row {
                spacing: 12
                Repeater {
                    model: line.items
                    KindTile {
                        required property var modelData
                        width: tileWidth
                        name: modelData.name
                        folders: modelData.folders
                        items: modelData.items
                        action: function () {
                            if (modelData.opens) overview.screen.open(modelData.path, modelData.query)
                            else overview.screen.setQuery(modelData.query)
                        }
                    }
                }
            }
        }
    }
    Component {
        id: noteLine
        Text {
            width: parent ? parent.width : 0
            readonly property var line: parent && parent.line ? parent.line : overview.emptyLine
            topPadding: 28 - 16
            text: line.text
            textFormat: Text.PlainText
            font: Type.font("system", 12)
            color: Colors.inkDim
            wrapMode: Text.Wrap
        }
    }
    Component {
        id: summaryLine
        Text {
            width: parent ? parent.width : 0
            readonly property var line: parent && parent.line ? parent.line : overview.emptyLine
            bottomPadding: 8
            text: line.text
            textFormat: Text.PlainText
            font: Type.font("system", 13)
            color: Colors.inkDim
            wrapMode: Text.Wrap
        }
    }
    Component {
        id: hitLine
        Column {
            width: parent ? parent.width : 0
            readonly property var line: parent && parent.line ? parent.line : overview.emptyLine
            HitRow {
                width: parent.width
                thumb: line.hit.thumb
                title: line.hit.title
                detail: line.hit.detail
                open: function () { overview.screen.open(line.hit.path, line.hit.query) }
            }
            Rectangle {
                width: parent.width
                height: 1
                color: Colors.hairline
            }
        }
    }
}
