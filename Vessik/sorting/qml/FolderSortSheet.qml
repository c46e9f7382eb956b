import QtQuick
import QtQuick.Controls
import Vessik.Look
import Vessik.Sorting

// The sheet in which the user watches a folder sort and concludes it: the board with the
// progress while the sort works, the board beside the plan once it has one, a stopped or failed
// sort's message, and the buttons. A view of the sorter alone; closing it never stops the sort.
FocusScope {
    id: sheet
    property var sorter
    property var close: function () {}
    property bool drawsScrollContent: false

    readonly property string kind: sorter.stateName
    readonly property bool planning: kind === "planning"
    readonly property bool working: kind === "finding" || kind === "looking" || kind === "naming"
    readonly property string folder: sorter.folderName
    readonly property bool questionOpen: sorter.question !== null && sorter.question !== undefined
    readonly property string title: SortWords.progressTitle(sorter.state, sorter.stopping, folder)
    readonly property var buttons: SortWords.buttons(sorter.state, sorter.stopping, sorter.hasPlan,
                                                     sorter.planRows.length, questionOpen)

    implicitWidth: SortWords.sheetWidth(sorter.state)
    implicitHeight: frame.implicitHeight + 56
    focus: true
    // Widening to the plan and the swap of the body move together; reduced motion jumps.
    Behavior on implicitWidth {
        enabled: !ReduceMotion.on
        NumberAnimation {
            duration: Motions.settle
            easing.type: Easing.BezierSpline
            easing.bezierCurve: Motions.settleCurve
        }
    }

    function closeSheet() {
        if (sheet.buttons.close !== "")
            sheet.close()
    }
    function pressDefault() {
        if (sheet.buttons.make !== "")
            sheet.sorter.save()
        else if (sheet.planning && sheet.questionOpen)
            sheet.sorter.answer("month")
    }

    Keys.onEscapePressed: closeSheet()
    Keys.onReturnPressed: pressDefault()
    Keys.onEnterPressed: pressDefault()

    Rectangle {
        anchors.fill: parent
        color: Colors.canvas
    }

    Column {
        id: frame
        x: 28
        y: 28
        width: sheet.width - 56
        spacing: 16

        Column {
            width: frame.width
            spacing: 4
            Text {
                text: "Sorting a folder"
                font: Type.serifTitle
                color: Colors.ink
            }
            Text {
                width: parent.width
                objectName: "lead"
                text: SortWords.lead(sheet.folder)
                textFormat: Text.PlainText
                font: Type.caption
                color: Colors.inkDim
                wrapMode: Text.Wrap
            }
        }

        // The body: the working board or the plan. Both sit in one place and cross-fade while
        // the sheet widens or narrows, over the same curve, so the swap moves with the width.
        Item {
            id: body
            width: frame.width
            height: sheet.planning ? planBody.implicitHeight
                    : sheet.working ? workingBody.implicitHeight : 0
            visible: workingBody.opacity > 0 || planBody.opacity > 0

            // Working.
            Column {
                id: workingBody
                objectName: "working"
                width: frame.width
                opacity: sheet.working ? 1 : 0
                visible: opacity > 0
                Behavior on opacity {
                    enabled: !ReduceMotion.on
                    NumberAnimation {
                        duration: Motions.settle
                        easing.type: Easing.BezierSpline
                        easing.bezierCurve: Motions.settleCurve
                    }
                }
                spacing: 8
                Text {
                    width: parent.width
                    text: sheet.title
                    textFormat: Text.PlainText
                    font: Type.bodyStrong
                    color: Colors.ink
                    wrapMode: Text.Wrap
                }
                SpeedTrain {
                    width: parent.width
                    progress: SortWords.trainFraction(sheet.sorter.state)
                }
                HubView {
                    width: parent.width
                    visible: workingBody.visible
                    board: workingBody.visible ? sheet.sorter.hub : null
                    total: sheet.sorter.total
                    caption: sheet.title
                    folder: sheet.folder
                }
                Text {
                    width: parent.width
                    text: SortWords.workingNote(sheet.sorter.stopping, sheet.sorter.inCloud)
                    textFormat: Text.PlainText
                    font: Type.caption
                    color: Colors.inkDim
                    wrapMode: Text.Wrap
                }
            }

            // The plan.
            Row {
                id: planBody
                objectName: "plan"
                width: frame.width
                opacity: sheet.planning ? 1 : 0
                visible: opacity > 0
                Behavior on opacity {
                    enabled: !ReduceMotion.on
                    NumberAnimation {
                        duration: Motions.settle
                        easing.type: Easing.BezierSpline
                        easing.bezierCurve: Motions.settleCurve
                    }
                }
                spacing: 20
                HubView {
                    width: 560
                    visible: planBody.visible
                    board: planBody.visible ? sheet.sorter.hub : null
                    total: sheet.sorter.total
                    caption: "Ready to sort"
                    folder: sheet.folder
                }
                SortPlanCard {
                    width: Math.max(0, frame.width - 580)
                    sorter: sheet.sorter
                    cloudNote: SortWords.iCloudNote(sheet.sorter.inCloud)
                    drawsScrollContent: sheet.drawsScrollContent
                }
            }
        }

        // Stopped or failed.
        Text {
            width: frame.width
            visible: text !== ""
            text: SortWords.message(sheet.sorter.state, sheet.sorter.statusLine)
            textFormat: Text.PlainText
            font: Type.small
            color: Colors.ink
            wrapMode: Text.Wrap
        }

        Item {
            width: frame.width
            height: 44
            GhostButton {
                objectName: "stop"
                anchors.verticalCenter: parent.verticalCenter
                visible: sheet.buttons.stop !== ""
                small: true
                text: sheet.buttons.stop
                enabled: sheet.buttons.stopEnabled
                opacity: enabled ? 1 : 0.45
                onClicked: sheet.sorter.stop()
                VessikToolTip {
                    visible: parent.hovered
                    delay: 600
                    text: "Stop looking and see how the files Vessik has looked at would be grouped."
                }
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                GhostButton {
                    objectName: "close"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: sheet.buttons.close !== ""
                    small: true
                    text: sheet.buttons.close
                    onClicked: sheet.close()
                }
                PrimaryButton {
                    objectName: "make"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: sheet.buttons.make !== ""
                    text: sheet.buttons.make
                    onClicked: sheet.sorter.save()
                }
            }
        }
    }
}
