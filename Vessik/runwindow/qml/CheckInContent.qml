import QtQuick
import Vessik.Look
import Vessik.RunWindow

// What lies on the desk in the Check in column: the card or the phone, the chips of what is
// known about it, and the other cards that are plugged in too.
Column {
    id: content
    property var desk: null
    readonly property var run: desk ? desk.run : null
    readonly property int runStage: run ? run.stage : 0

    function present(v) { return v !== undefined && v !== null }

    readonly property bool showsPhone: run !== null && present(run.phoneName) && runStage !== 0
                                       && !run.ejected
    readonly property bool showsCard: run !== null && present(run.card) && runStage !== 0
                                      && !run.ejected
    // "phone", "card" or "" for nothing.
    readonly property string object: showsPhone ? "phone"
                                     : showsCard && present(run.camera) ? "card" : ""
    readonly property bool carrying: runStage === 3 || runStage === 4

    width: parent ? parent.width : 0
    spacing: 12

    // The object, arriving tilted from above and leaving the same way.
    Item {
        id: slot
        objectName: "deskObject"
        width: content.width
        property string shown: content.object
        property string leaving: ""
        height: shown !== "" || leaving !== "" ? holder.implicitHeight : 0
        visible: height > 0

        EasedNumber {
            id: arrival
            motion: "settle"
            target: slot.shown !== "" ? 1 : 0
        }
        onShownChanged: if (shown === "" && holder.kind !== "") leaving = holder.kind
        Connections {
            target: arrival
            function onValueChanged() {
                if (arrival.value === 0)
                    slot.leaving = ""
            }
        }

        CardMotion {
            id: holder
            readonly property string kind: slot.shown !== "" ? slot.shown : slot.leaving
            readonly property bool arriving: slot.shown !== ""
            width: slot.width
            height: implicitHeight
            implicitHeight: kind === "phone" ? phone.implicitHeight
                          : kind === "card" ? card.implicitHeight : 0
            offsetY: (arriving ? -40 : -50) * (1 - arrival.value)
            angle: (arriving ? -8 : 6) * (1 - arrival.value)
            fade: arrival.value

            PhoneObject {
                id: phone
                objectName: "phoneObject"
                visible: holder.kind === "phone"
                x: (slot.width - width) / 2
                screen: content.run ? DeskRules.phoneScreen(content.run.phoneNeedsTrust,
                                                            content.run.phoneLocked,
                                                            content.desk.endedClear) : "grid"
                name: content.run && content.present(content.run.phoneName)
                      ? String(content.run.phoneName) : "iPhone"
            }
            CardObject {
                id: card
                objectName: "cardObject"
                visible: holder.kind === "card"
                x: (slot.width - width) / 2
                cardScale: 0.68
                name: content.run && content.run.cameraProfile && content.run.cameraProfile.name
                      !== undefined ? String(content.run.cameraProfile.name) : ""
                model: content.run && content.present(content.run.camera)
                       ? DeskRules.cardModel(content.run.camera, content.run.cameraProfile) : ""
                details: content.run ? DeskRules.cardDetails(content.run.report, content.run.summary,
                                                             content.run.inventory,
                                                             content.run.mediaNouns) : ""
            }
        }
    }

    // The chips.
    CenteredFlow {
        id: chips
        objectName: "chips"
        visible: content.object !== ""
        width: content.width
        spacing: 6
        leading: false
        Repeater {
            model: content.object !== "" && content.run ? content.run.cameraLines : []
            Item {
                required property var modelData
                implicitWidth: chipRow.implicitWidth + 20
                implicitHeight: chipRow.implicitHeight + 12
                Accessible.role: Accessible.StaticText
                Accessible.name: modelData.text
                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: Colors.surfaceRaised
                }
                Row {
                    id: chipRow
                    x: 10
                    y: 6
                    spacing: 4
                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 13
                        height: 13
                        name: modelData.symbol
                        size: 11
                        color: Colors.ink
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.text
                        font: Type.caption
                        color: Colors.ink
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        width: Math.min(implicitWidth, Math.max(0, content.width - 44))
                    }
                }
            }
        }
    }

    // The other cards plugged in.
    Column {
        id: shelf
        objectName: "alsoPluggedIn"
        visible: content.runStage !== 0 && content.run !== null && content.run.otherCards
                 && content.run.otherCards.length > 0
        width: content.width
        spacing: 6
        readonly property int columns: Math.max(1, Math.floor((width + 6) / (96 + 6)))
        readonly property real cellWidth: (width - (columns - 1) * 6) / columns

        Text {
            text: "ALSO PLUGGED IN"
            font: Type.font("JetBrainsMono-SemiBold", 10, 1.9)
            color: Colors.inkDim
        }
        Grid {
            columns: shelf.columns
            rowSpacing: 6
            columnSpacing: 6
            Repeater {
                model: shelf.visible ? content.run.otherCards : []
                ShelfCard {
                    required property var modelData
                    readonly property var result: DeskRules.shelfResult(modelData,
                                                                        content.run.shelf)
                    readonly property bool isNext: DeskRules.isNextCard(modelData,
                                                                        content.run.nextCard)
                    readonly property bool hasResult: result !== null && result !== undefined
                    width: shelf.cellWidth
                    height: implicitHeight
                    title: modelData.title !== undefined ? String(modelData.title) : ""
                    detail: DeskRules.shelfDetail(content.runStage, modelData, content.run.shelf,
                                                  content.run.nextCard)
                    verdict: hasResult ? result.verdict : undefined
                    highlighted: isNext && !content.carrying
                    dimmed: content.carrying && !hasResult
                    enabled: !content.carrying && !hasResult
                    opacity: enabled ? (dimmed ? 0.9 : 1) : 0.5
                    onActivated: if (enabled) content.run.switchCard(modelData)
                    activeFocusOnTab: enabled
                    Keys.onReturnPressed: activated()
                    Keys.onSpacePressed: activated()
                }
            }
        }
    }
}
