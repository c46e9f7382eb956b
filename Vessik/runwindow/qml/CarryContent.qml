import QtQuick
import QtQuick.Controls
import Vessik.Look
import Vessik.RunWindow

// The Carry column: one tile per copy, a dashed slot offering a second copy before the carry,
// Pause and Stop while carrying (Stop asks first); folded after the run, one line per copy that
// says how far it got.
Column {
    id: content
    property var desk: null
    readonly property var run: desk ? desk.run : null
    readonly property int runStage: run ? run.stage : 0
    readonly property bool folded: desk ? desk.isFolded(2) : false
    readonly property bool carrying: runStage === 3 || runStage === 4
    readonly property int copyCount: run ? run.copyCount : 1
    readonly property bool controlsShow: desk ? desk.carryControlsShow : false

    // The run's tiles as a property, so each tile follows the carry.
    readonly property var tileMap: run && run.copyTiles ? run.copyTiles : ({})
    function tile(copy) {
        const t = tileMap[String(copy)]
        return t && t.label !== undefined ? t : null
    }

    width: parent ? parent.width : 0
    spacing: 12

    // Folded: one line per copy.
    Column {
        objectName: "copyLines"
        visible: content.folded
        width: content.width
        spacing: 6
        Repeater {
            model: content.folded && content.run ? content.run.destinations : []
            Row {
                required property var modelData
                readonly property var line: DeskRules.copyLine(modelData, content.run.checked,
                                                               content.run.summary,
                                                               content.run.reportMedia)
                spacing: 6
                Accessible.role: Accessible.StaticText
                Accessible.name: String(modelData.label) + ", " + line.text
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 14
                    height: 14
                    name: line.symbol
                    size: 13
                    color: line.tone === "ok" ? Colors.okGreen
                           : line.tone === "warn" ? Colors.warnAmber
                           : line.tone === "bad" ? Colors.badRed : Colors.inkDim
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: content.width - 20
                    Text {
                        width: parent.width
                        text: String(modelData.label)
                        font.family: Type.caption.family
                        font.pixelSize: Type.caption.pixelSize
                        font.weight: Font.DemiBold
                        color: Colors.ink
                        // One line at most: a long drive name is cut at its end.
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        LayoutCheck.mayOverflow: true
                        textFormat: Text.PlainText
                    }
                    Text {
                        width: parent.width
                        text: line.text
                        font: Type.caption
                        color: Colors.inkDim
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }
                }
            }
        }
    }

    // The tiles.
    Grid {
        id: tiles
        objectName: "tiles"
        visible: !content.folded
        readonly property int columnCount: Math.max(1, Math.floor((content.width + 12) / (220 + 12)))
        readonly property real cellWidth: (content.width - (columnCount - 1) * 12) / columnCount
        columns: columnCount
        spacing: 12
        DriveTile {
            objectName: "tile1"
            readonly property var tileState: content.tile(1)
            visible: tileState !== null
            width: tiles.cellWidth
            state: tileState || ({})
        }
        DriveTile {
            objectName: "tile2"
            readonly property var tileState: content.copyCount >= 2 ? content.tile(2) : null
            visible: tileState !== null
            width: tiles.cellWidth
            state: tileState || ({})
        }
        AbstractButton {
            objectName: "addSecondCopy"
            visible: content.copyCount < 2 && (content.runStage === 2 || content.runStage === 6)
            width: Math.min(220, tiles.cellWidth)
            height: 74
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: "Add a second copy"
            onClicked: content.run.prepareSecondCopy()
            contentItem: DashedSlot {
                symbol: "plus"
                text: "Add a second copy"
                radius: 12
                vertical: false
            }
            background: Item {}
        }
    }

    Row {
        objectName: "oneCopyHint"
        visible: !content.folded && content.copyCount === 1 && content.carrying
        width: content.width
        spacing: 6
        Symbol {
            width: 12
            height: 12
            name: "plus"
            size: 10
            color: Colors.inkDim
        }
        Text {
            width: parent.width - 18
            text: "One copy this time. Add a second drive in Plan next time."
            font: Type.caption
            color: Colors.inkDim
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }

    Row {
        objectName: "controls"
        visible: !content.folded && content.controlsShow
        spacing: 8
        GhostButton {
            id: pauseButton
            objectName: "pauseButton"
            text: content.run && content.run.paused ? "Resume" : "Pause"
            leftPadding: 38
            focusPolicy: Qt.StrongFocus
            onClicked: content.desk.togglePause()
            Symbol {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                name: content.run && content.run.paused ? "play.fill" : "pause.fill"
                size: 12
                color: Colors.ink
                Accessible.ignored: true
            }
        }
        GhostButton {
            objectName: "stopButton"
            text: "Stop…"
            focusPolicy: Qt.StrongFocus
            onClicked: content.desk.confirmStop = true
        }
    }

    // Space pauses and resumes while the controls show; a text field keeps its spaces.
    Shortcut {
        sequence: "Space"
        enabled: !content.folded && content.controlsShow && !content.desk.confirmStop
        onActivated: content.desk.togglePause()
    }

    Dialog {
        id: stopQuestion
        objectName: "stopQuestion"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        visible: content.desk !== null && content.desk.confirmStop && !content.folded
        closePolicy: Popup.CloseOnEscape
        title: "Stop carrying?"
        width: Math.min(420, parent ? parent.width - 40 : 420)
        padding: 20
        onClosed: if (content.desk) content.desk.confirmStop = false
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.35) }
        background: RoundedBox {
            radius: 12
            color: Colors.surfaceRaised
            borderColor: Colors.hairline
            borderWidth: 1
        }
        header: Text {
            leftPadding: 20
            rightPadding: 20
            topPadding: 20
            text: stopQuestion.title
            textFormat: Text.PlainText
            font: Type.bodyStrong
            color: Colors.ink
        }
        contentItem: Text {
            objectName: "stopMessage"
            text: content.run ? DeskRules.stopMessage(content.run.checked, content.run.destinations,
                                                      content.run.mediaNouns) : ""
            font: Type.small
            color: Colors.ink
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        footer: Row {
            layoutDirection: Qt.RightToLeft
            rightPadding: 20
            bottomPadding: 20
            spacing: 8
            StyledButton {
                objectName: "stopConfirm"
                text: "Stop"
                small: true
                focusPolicy: Qt.StrongFocus
                onClicked: {
                    stopQuestion.close()
                    content.run.stopCarry()
                }
            }
            StyledButton {
                objectName: "keepCarrying"
                buttonStyle: "ghost"
                small: true
                text: "Keep carrying"
                focusPolicy: Qt.StrongFocus
                onClicked: stopQuestion.close()
            }
        }
    }
}
