import QtQuick
import Vessik.Look

// The trace's strip: a legend of the two colours and the newest two moments, newest first.
// Empty and without height while the trace is off. Read as one element.
Item {
    id: feed
    readonly property bool shown: Trace.isOn
    readonly property var newest: {
        const all = Trace.moments
        const out = []
        for (let i = all.length - 1; i >= 0 && out.length < 2; --i)
            out.push(all[i])
        return out
    }

    // Lines are kept by the moment's id, so a line that stays keeps its item and only moves.
    function syncLines() {
        const want = newest
        for (let i = shownLines.count - 1; i >= 0; --i) {
            const id = shownLines.get(i).id
            if (!want.some(m => m.id === id))
                shownLines.remove(i)
        }
        for (let i = 0; i < want.length; ++i) {
            let at = -1
            for (let j = 0; j < shownLines.count; ++j) {
                if (shownLines.get(j).id === want[i].id)
                    at = j
            }
            if (at < 0) {
                shownLines.insert(i, want[i])
            } else {
                if (at !== i)
                    shownLines.move(at, i, 1)
                shownLines.set(i, want[i])
            }
        }
    }
    onNewestChanged: syncLines()
    Component.onCompleted: syncLines()
    ListModel { id: shownLines }

    // Lines move at once under reduce motion and while the clock is held (tests, snapshots).
    readonly property int moveDuration: ReduceMotion.on || !Clock.live ? 0 : 200

    visible: shown
    implicitHeight: shown ? 58 : 0
    implicitWidth: shown ? 20 + legend.implicitWidth + 20 + 1 + 20 + 320 + 20 : 0
    Accessible.role: Accessible.StaticText
    Accessible.name: Trace.feedLabel

    Rectangle {
        anchors.fill: parent
        color: Colors.surface
        Accessible.ignored: true
    }
    Rectangle {
        width: parent.width
        height: 1
        color: Colors.hairline
        Accessible.ignored: true
    }
    Row {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 20
        Accessible.ignored: true

        Column {
            id: legend
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Repeater {
                model: [
                    { worker: "code", word: "CODE", caption: "Engine and rules: exact and tested" },
                    { worker: "agent", word: "AGENT", caption: "On-device model, checked by the guard" }
                ]
                Row {
                    spacing: 6
                    readonly property color tint:
                        modelData.worker === "agent" ? Colors.agentMagenta : Colors.codeCyan
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8
                        height: 8
                        radius: 4
                        color: parent.tint
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.word
                        textFormat: Text.PlainText
                        font.family: Type.monoTag.family
                        font.styleName: Type.monoTag.styleName
                        font.pixelSize: 10
                        font.letterSpacing: 1.9
                        color: parent.tint
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.caption
                        textFormat: Text.PlainText
                        font: Type.caption
                        color: Colors.inkDim
                    }
                }
            }
        }
        Rectangle {
            width: 1
            height: parent.height
            color: Colors.lineStrong
        }
        Item {
            id: list
            width: parent.width - legend.width - 1 - 40
            height: parent.height

            Text {
                objectName: "emptyLine"
                visible: feed.newest.length === 0
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                elide: Text.ElideRight
                text: "Plug in a card or a phone. Each step lights up cyan for code, magenta for the agent."
                font: Type.small
                color: Colors.inkDim
            }
            ListView {
                id: lines
                objectName: "momentLines"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                height: contentHeight
                interactive: false
                spacing: 4
                model: shownLines
                // Lines come in rising and leave sinking, by 16 points.
                add: Transition {
                    id: addMove
                    NumberAnimation { property: "opacity"; from: 0; to: 1; duration: feed.moveDuration; easing.type: Easing.OutCubic }
                    NumberAnimation { property: "y"; from: addMove.ViewTransition.destination.y + 16; duration: feed.moveDuration; easing.type: Easing.OutCubic }
                }
                remove: Transition {
                    id: removeMove
                    NumberAnimation { property: "opacity"; to: 0; duration: feed.moveDuration; easing.type: Easing.OutCubic }
                    NumberAnimation { property: "y"; to: removeMove.ViewTransition.item ? removeMove.ViewTransition.item.y + 16 : 16; duration: feed.moveDuration; easing.type: Easing.OutCubic }
                }
                displaced: Transition {
                    NumberAnimation { properties: "x,y"; duration: feed.moveDuration; easing.type: Easing.OutCubic }
                }
                delegate: Row {
                    required property string worker
                    required property string text
                    required property int index
                    objectName: "momentLine"
                    spacing: 8
                    width: ListView.view ? ListView.view.width : 0
                    DemoTag {
                        id: momentTag
                        anchors.verticalCenter: parent.verticalCenter
                        worker: parent.worker
                        opacity: index === 0 ? 1 : 0.6
                    }
                    // One line, cut at its end: the strip keeps its height whatever a step says.
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(0, parent.width - parent.spacing - momentTag.width)
                        text: parent.text
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        LayoutCheck.mayOverflow: true
                        font: index === 0 ? Type.body : Type.caption
                        color: index === 0 ? Colors.ink : Colors.inkDim
                    }
                }
            }
        }
    }
}
