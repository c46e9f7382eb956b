import QtQuick
import QtQuick.Controls
import Vessik.Look

// One drive of the comparison: its picker and free space, the room gauge and, once compared, its
// totals and comparison column. Disabled (and out of the tab order) while work runs.
Item {
    id: driveCard
    property var model
    property int side: 1
    property int allFolders: 0
    signal allFoldersPicked(int value)

    readonly property var card: { model.revision; return model.card(side, allFolders) }
    readonly property bool working: model.stage === "comparing" || model.stage === "copying"

    enabled: !working
    implicitHeight: stack.implicitHeight + 24

    RoundedBox {
        anchors.fill: parent
        radius: 12
        color: Colors.surface
        borderColor: Colors.hairline
        borderWidth: 1
    }
    DemoGlow {
        anchors.fill: parent
        worker: "code"
        live: driveCard.working
        radius: 12
        tag: true
    }
    Column {
        id: stack
        x: 12
        y: 12
        width: driveCard.width - 24
        spacing: 8
        Row {
            spacing: 8
            DriveIcon { url: card.url || "" }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                width: stack.width - 56
                AbstractButton {
                    id: picker
                    objectName: "picker" + driveCard.side
                    padding: 0
                    activeFocusOnTab: driveCard.enabled
                    width: Math.min(implicitWidth, parent.width)
                    // One line: a label longer than the card is shortened at its end.
                    contentItem: Text {
                        text: driveCard.card.label + "  \u25BE"
                        textFormat: Text.PlainText
                        font: Type.smallStrong
                        color: Colors.ink
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        LayoutCheck.mayOverflow: true
                    }
                    background: Rectangle {
                        color: "transparent"
                        border.color: picker.activeFocus ? Colors.brass : "transparent"
                        radius: 4
                    }
                    Accessible.name: driveCard.card.label
                    VessikToolTip {
                        visible: parent.hovered
                        text: "Pick another drive"
                    }
                    onClicked: menu.popup(picker, 0, picker.height)
                    Keys.onSpacePressed: menu.popup(picker, 0, picker.height)
                    VessikMenu {
                        id: menu
                        Repeater {
                            model: driveCard.model.driveChoices
                            VessikMenuItem {
                                text: modelData.label
                                onTriggered: driveCard.model.pick(driveCard.side, index)
                            }
                        }
                    }
                }
                Text {
                    visible: text !== ""
                    text: card.freeLine || ""
                    textFormat: Text.PlainText
                    font: Type.caption
                    color: Colors.inkDim
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    width: parent.width
                }
            }
        }
        RoomGauge {
            width: stack.width
            visible: card.gauge >= 0
            fraction: Math.max(0, card.gauge)
            warns: !!card.gaugeWarns
        }
        Text {
            visible: driveCard.model.hasPlan
            text: card.totals || ""
            textFormat: Text.PlainText
            font: Type.smallStrong
            color: Colors.ink
        }
        ComparisonColumn {
            width: stack.width
            visible: driveCard.model.hasPlan
            card: driveCard.card
            side: driveCard.side
            onFoldersPressed: driveCard.allFoldersPicked(driveCard.model.pressFolders(driveCard.side, driveCard.allFolders))
        }
    }
}
