import QtQuick
import QtQuick.Controls
import Vessik.Look
import Vessik.FrontDesk

// Where the copies go: the saved copies and the drives, the offer to fill a copy that lags and
// its progress, the notes line, the way into the mirror and the spare drives.
Column {
    id: section
    property var desk
    // Opens the mirror sheet (the screen's flag).
    property var showMirror: function () {}

    readonly property var spareDrives: desk.spareDrives || []
    readonly property bool filling: present(desk.filling)
    readonly property var mirror: desk.mirror || null
    readonly property bool mirrorWorks: mirror !== null && mirror.stage !== "pick"
    spacing: 8

    function present(value) { return value !== undefined && value !== null }

    SectionHeading { heading: "Copies go to" }
    Text {
        objectName: "drivesNote"
        readonly property string note: section.present(section.desk.drivesSentence)
                                       ? section.desk.drivesSentence
                                       : section.spareDrives.length > 0
                                         ? "Pick a drive to hold your copies." : ""
        visible: note !== ""
        width: section.width
        text: note
        textFormat: Text.PlainText
        font: Type.caption
        color: Colors.inkDim
        wrapMode: Text.Wrap
    }
    Repeater {
        model: section.desk.copyRows || []
        CopyStatusRow {
            required property var modelData
            width: section.width
            copyRow: modelData
        }
    }
    // The fill: its progress while it runs, else the offer while the copies are out of step.
    Column {
        objectName: "fillProgress"
        visible: section.filling && section.present(section.desk.fillTarget)
        width: section.width
        spacing: 6
        VessikProgressBar {
            width: parent.width
            from: 0
            to: section.filling ? Math.max(section.desk.filling[1], 1) : 1
            value: section.filling ? section.desk.filling[0] : 0
        }
        Text {
            objectName: "fillProgressText"
            text: section.filling && section.present(section.desk.fillTarget)
                  ? DeskScreenRules.fillProgressText(section.desk.filling[0],
                                                     section.desk.filling[1],
                                                     section.desk.fillTarget) : ""
            textFormat: Text.PlainText
            font: Type.caption
            color: Colors.inkDim
        }
    }
    Row {
        objectName: "outOfStep"
        readonly property bool offered: !section.filling
                                        && section.present(section.desk.outOfStepSentence)
                                        && section.present(section.desk.outOfStepTitle)
        visible: offered
        width: section.width
        spacing: 6
        Symbol {
            name: "arrow.left.arrow.right"
            size: 13
            color: Colors.brassInk
        }
        Text {
            width: parent.width - 19
            text: parent.offered ? section.desk.outOfStepSentence : ""
            textFormat: Text.PlainText
            font: Type.caption
            color: Colors.inkDim
            wrapMode: Text.Wrap
        }
    }
    GhostButton {
        objectName: "fillButton"
        visible: !section.filling && section.present(section.desk.outOfStepSentence)
                 && section.present(section.desk.outOfStepTitle)
        width: Math.min(implicitWidth, section.width)
        small: true
        text: visible ? section.desk.outOfStepTitle : ""
        // Long drive names shorten to keep the button inside the panel; the sentence above
        // names both drives in full.
        LayoutCheck.mayOverflow: true
        VessikToolTip {
            visible: parent.hovered
            text: "Adds only the missing files, each checked against its card's fingerprint. "
                  + "Nothing is deleted."
        }
        onClicked: section.desk.fillMissing()
    }
    Text {
        objectName: "fillResult"
        visible: !section.filling && section.present(section.desk.fillResult)
        width: section.width
        text: visible ? section.desk.fillResult : ""
        textFormat: Text.PlainText
        font: Type.caption
        color: Colors.inkDim
        wrapMode: Text.Wrap
    }
    Row {
        objectName: "notesLine"
        visible: section.present(section.desk.notesStatus)
        width: section.width
        spacing: 6
        Symbol {
            name: "text.book.closed"
            size: 13
            color: Colors.inkDim
        }
        Text {
            width: parent.width - 19
            text: parent.visible ? section.desk.notesStatus : ""
            textFormat: Text.PlainText
            font: Type.caption
            color: Colors.inkDim
            wrapMode: Text.Wrap
        }
    }
    // The mirror: its status while it works, else the way in when two drives can be mirrored.
    AbstractButton {
        objectName: "mirrorStatus"
        visible: section.mirrorWorks
        width: section.width
        implicitHeight: status.implicitHeight
        Accessible.name: section.mirrorWorks ? section.mirror.deskLine : ""
        onClicked: section.showMirror()
        contentItem: Column {
            id: status
            spacing: 4
            Row {
                spacing: 6
                Symbol {
                    id: mirrorSymbol
                    name: "arrow.left.arrow.right"
                    size: 13
                    color: Colors.ink
                }
                // Drives' names and a result line can be long: wrapped within the card.
                Text {
                    objectName: "mirrorLine"
                    width: section.width - mirrorSymbol.width - parent.spacing
                    text: section.mirrorWorks ? section.mirror.deskLine : ""
                    textFormat: Text.PlainText
                    font: Type.font("system", 12, 0, Font.DemiBold)
                    color: Colors.ink
                    wrapMode: Text.Wrap
                }
            }
            VessikProgressBar {
                visible: section.mirrorWorks && (section.mirror.stage === "comparing"
                                                 || section.mirror.stage === "copying")
                width: section.width
                from: 0
                to: 1
                value: section.mirrorWorks ? section.mirror.progress : 0
            }
        }
    }
    GhostButton {
        objectName: "mirrorTwoDrives"
        visible: !section.mirrorWorks && section.desk.mirrorCandidates >= 2
        small: true
        text: "Mirror two drives\u2026"
        VessikToolTip {
            visible: parent.hovered
            text: "Make two drives hold the same files: each gets what the other has. "
                  + "Nothing is deleted."
        }
        onClicked: {
            section.desk.openMirror()
            section.showMirror()
        }
    }
    Item {
        visible: section.spareDrives.length > 0
        width: section.width
        implicitHeight: spareHeading.implicitHeight + 6
        SectionHeading {
            id: spareHeading
            y: 6
            heading: "Available drives"
        }
    }
    Repeater {
        model: section.spareDrives
        SpareDriveRow {
            required property var modelData
            width: section.width
            drive: modelData
            add: function () { section.desk.addCopy(modelData.path) }
            replace: function (entry) { section.desk.replaceCopy(entry.index, modelData.path) }
        }
    }
}
