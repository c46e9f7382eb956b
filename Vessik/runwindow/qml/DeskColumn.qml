import QtQuick
import QtQuick.Controls
import Vessik.Look
import Vessik.RunWindow

// One step of the run on the desk: "Step N", the title, one status line and the step's content;
// a done column can fold to a strip and be opened again. `fold` is {open, toggle} when the
// column can fold, else null. The content scrolls inside the column unless
// DeskEnvironment.drawsScrollContent.
Item {
    id: column
    property int step: 1
    property string title: ""
    property string status: ""
    property string phase: "idle"   // "idle", "live" or "done"
    property var fold: null
    property bool working: false
    property Component content: null
    property Component footer: null

    readonly property bool foldable: fold !== null && fold !== undefined
    readonly property bool folded: foldable && !fold.open
    readonly property bool live: phase === "live"

    function toggleFold() {
        if (foldable)
            fold.toggle()
    }

    // Eases with the stage's step, as the widths do.
    EasedNumber {
        id: fade
        motion: "slowEase"
        target: column.phase === "idle" ? 0.9 : 1
    }
    opacity: fade.value
    clip: true
    Accessible.role: Accessible.Grouping
    Accessible.name: title + ", " + status

    RoundedBox {
        anchors.fill: parent
        radius: 16
        color: Colors.surface
        borderColor: column.live ? Qt.rgba(Colors.brass.r, Colors.brass.g, Colors.brass.b, 0.35)
                                 : Colors.hairline
        borderWidth: 1
    }

    Column {
        id: header
        x: 16
        y: 16
        width: Math.max(0, column.width - 32)
        spacing: 12

        Item {
            width: parent.width
            height: Math.max(stepText.implicitHeight, foldButton.visible ? foldButton.implicitHeight : 0)
            Text {
                id: stepText
                anchors.verticalCenter: parent.verticalCenter
                text: "Step " + column.step
                textFormat: Text.PlainText
                font: Type.font("JetBrainsMono-SemiBold", 10, 1.2)
                color: Colors.inkDim
                Accessible.ignored: true
            }
            AbstractButton {
                id: foldButton
                objectName: "foldButton"
                visible: column.foldable
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: foldLabel.implicitWidth
                implicitHeight: foldLabel.implicitHeight
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Button
                Accessible.name: (column.folded ? "Open " : "Fold ") + column.title
                onClicked: column.toggleFold()
                contentItem: Text {
                    id: foldLabel
                    text: column.folded ? "Open" : "Fold"
                    textFormat: Text.PlainText
                    font: Type.caption
                    color: Colors.brassInk
                }
                background: Item {}
            }
        }
        Text {
            width: parent.width
            text: column.title
            font: Type.bodyStrong
            color: Colors.ink
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        Text {
            objectName: "status"
            visible: column.status.length > 0
            width: parent.width
            text: column.status
            font: Type.caption
            color: column.live ? Colors.brassInk : Colors.inkDim
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }

    // The content: in full when folded or when views draw their content out, else scrolling.
    Item {
        id: body
        x: 16
        y: header.y + header.height + 12
        width: header.width
        height: Math.max(0, column.height - y - 16 - (footerLoader.active ? footerLoader.height + 12 : 0))

        Loader {
            id: plain
            active: column.folded || DeskEnvironment.drawsScrollContent
            width: parent.width
            sourceComponent: column.content
        }
        MouseArea {
            objectName: "foldedArea"
            anchors.fill: parent
            enabled: column.folded
            visible: column.folded
            cursorShape: Qt.PointingHandCursor
            onClicked: column.toggleFold()
        }
        // Reaches over the column's trailing padding, where its bar lies, so the bar is the
        // scroll area's own; the content keeps the body's width, clear of the bar.
        Flickable {
            id: scroller
            visible: !plain.active
            width: bodyBar.x + bodyBar.width
            height: parent.height
            contentWidth: parent.width
            contentHeight: scrolled.item ? scrolled.item.implicitHeight : 0
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: bodyBar
            Loader {
                id: scrolled
                active: !plain.active
                width: body.width
                sourceComponent: column.content
            }
        }
        // In the column's trailing padding, so it never covers the content.
        VessikScrollBar {
            id: bodyBar
            objectName: "columnScrollBar"
            x: parent.width + 3
            height: parent.height
            orientation: Qt.Vertical
            policy: scroller.visible ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }
    }

    Loader {
        id: footerLoader
        active: column.footer !== null && !column.folded
        x: 16
        y: column.height - 16 - height
        width: header.width
        sourceComponent: column.footer
    }

    DemoGlow {
        anchors.fill: parent
        worker: column.live ? "code" : ""
        live: column.working
        radius: 16
        tag: true
    }
}
