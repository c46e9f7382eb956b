import QtQuick
import Vessik.Look
import Vessik.Onboarding

// The cameras step: the seven makes as a two-column grid of cards; a click adds the make to the
// setup's cameras or takes it out.
Column {
    id: screen
    property var model
    readonly property var picked: model.cameras
    width: parent ? parent.width : 520
    spacing: 18

    Eyebrow { text: "STEP 3 OF 4" }
    StepTitle { text: "What do you shoot with?" }
    Lead { text: "Pick all that apply. Your first card from each one arrives already set up." }

    Grid {
        id: grid
        width: parent.width
        columns: 2
        columnSpacing: 10
        rowSpacing: 10
        Repeater {
            model: StepWords.cameraChoices
            delegate: Item {
                id: card
                required property var modelData
                readonly property bool selected: screen.picked.indexOf(modelData.id) >= 0
                width: (grid.width - grid.columnSpacing) / 2
                height: Math.max(88, content.implicitHeight + 28)
                Accessible.role: Accessible.CheckBox
                Accessible.name: modelData.name
                Accessible.checkable: true
                Accessible.checked: selected
                Accessible.onPressAction: screen.model.toggleCamera(modelData.id)
                // Each card is a stop of the tab order; Space picks or drops it.
                objectName: "camera:" + modelData.id
                activeFocusOnTab: true
                Keys.onSpacePressed: screen.model.toggleCamera(modelData.id)

                EasedNumber {
                    id: ease
                    target: card.selected ? 1 : 0
                    motion: ReduceMotion.on ? "instant" : "hoverEase"
                }
                RoundedBox {
                    anchors.fill: parent
                    radius: 12
                    color: Qt.rgba(Colors.brass.r, Colors.brass.g, Colors.brass.b, 0.10 * ease.value)
                    borderColor: card.selected || card.activeFocus ? Colors.brass : Colors.lineStrong
                    borderWidth: card.activeFocus ? 2 : 1
                }
                Column {
                    id: content
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: 6
                    Item {
                        width: parent.width
                        height: 20
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: card.modelData.name
                            textFormat: Text.PlainText
                            font: Type.bodyStrong
                            color: Colors.ink
                            Accessible.ignored: true
                        }
                        Item {
                            anchors.right: parent.right
                            width: 20
                            height: 20
                            Rectangle {
                                anchors.fill: parent
                                radius: 10
                                color: "transparent"
                                border.width: 1.5
                                border.color: card.selected ? Colors.brass : Colors.lineStrong
                            }
                            Rectangle {
                                anchors.fill: parent
                                radius: 10
                                visible: card.selected
                                opacity: ease.value
                                color: Colors.brass
                                Symbol {
                                    anchors.centerIn: parent
                                    name: "checkmark"
                                    size: 10
                                    weight: Font.Black
                                    color: Colors.onBrass
                                }
                            }
                        }
                    }
                    Text {
                        width: parent.width
                        text: card.modelData.detail
                        textFormat: Text.PlainText
                        font: Type.font("JetBrainsMono-Regular", 11)
                        color: Colors.inkDim
                        wrapMode: Text.WordWrap
                        Accessible.ignored: true
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: screen.model.toggleCamera(card.modelData.id)
                }
            }
        }
    }
}
