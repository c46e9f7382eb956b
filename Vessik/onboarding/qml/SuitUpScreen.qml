import QtQuick
import QtQuick.Layouts
import Vessik.Look
import Vessik.Onboarding

// The suit-up step: the four look rows (the keyboard's arrows move between rows and change the
// focused one), the name and the tone, and a sample sentence in the chosen voice.
Column {
    id: screen
    property var model
    readonly property bool rowsFocused: rows.activeFocus
    width: parent ? parent.width : 520
    spacing: 16

    Component.onCompleted: rows.forceActiveFocus()

    Eyebrow { text: "STEP 4 OF 4" }
    StepTitle { text: "Suit him up." }

    FocusScope {
        id: rows
        objectName: "lookRows"
        width: parent.width
        height: rowsColumn.implicitHeight
        activeFocusOnTab: true
        Accessible.role: Accessible.Grouping
        Accessible.name: "Vessik's look. Up and down pick a part, left and right change it."
        Keys.onUpPressed: (event) => { screen.model.moveFocus(-1); event.accepted = true }
        Keys.onDownPressed: (event) => { screen.model.moveFocus(1); event.accepted = true }
        Keys.onLeftPressed: (event) => {
            screen.model.cycleRow(screen.model.focusedRow, -1); event.accepted = true
        }
        Keys.onRightPressed: (event) => {
            screen.model.cycleRow(screen.model.focusedRow, 1); event.accepted = true
        }
        MouseArea {
            anchors.fill: parent
            onPressed: (event) => { rows.forceActiveFocus(); event.accepted = false }
        }

        Column {
            id: rowsColumn
            width: parent.width
            spacing: 8
            Repeater {
                model: [{ row: "hat", label: "Hat" }, { row: "face", label: "Face" },
                        { row: "hair", label: "Hair" }]
                delegate: RowLayout {
                    id: lookRow
                    required property var modelData
                    width: rowsColumn.width
                    height: 48
                    spacing: 12
                    RowLabel {
                        text: lookRow.modelData.label
                        lit: screen.rowsFocused && screen.model.focusedRow === lookRow.modelData.row
                    }
                    ArrowButton {
                        symbol: "chevron.left"
                        label: "Previous " + lookRow.modelData.label.toLowerCase()
                        onActivated: screen.step(lookRow.modelData.row, -1)
                    }
                    Text {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: StepWords.optionTitle(lookRow.modelData.row, screen.model.look)
                        textFormat: Text.PlainText
                        font: Type.bodyStrong
                        color: Colors.ink
                        Accessible.role: Accessible.StaticText
                        Accessible.name: lookRow.modelData.label + ": " + text
                    }
                    ArrowButton {
                        symbol: "chevron.right"
                        label: "Next " + lookRow.modelData.label.toLowerCase()
                        onActivated: screen.step(lookRow.modelData.row, 1)
                    }
                }
            }
            RowLayout {
                width: rowsColumn.width
                height: 48
                spacing: 12
                RowLabel {
                    text: "Outfit"
                    lit: screen.rowsFocused && screen.model.focusedRow === "outfit"
                }
                Row {
                    Layout.fillWidth: true
                    spacing: 10
                    Repeater {
                        model: ["forest", "navy", "burgundy", "charcoal", "sky", "plum"]
                        delegate: Item {
                            id: swatch
                            required property string modelData
                            readonly property bool current: screen.model.look.outfit === modelData
                            width: 32
                            height: 32
                            Accessible.role: Accessible.RadioButton
                            Accessible.name: modelData.charAt(0).toUpperCase() + modelData.slice(1)
                            Accessible.checkable: true
                            Accessible.checked: current
                            Rectangle {
                                anchors.fill: parent
                                radius: 16
                                color: Colors.outfit(swatch.modelData, "color")
                            }
                            Rectangle {
                                anchors.fill: parent
                                anchors.margins: 2
                                radius: 14
                                color: "transparent"
                                border.width: 1
                                border.color: Qt.rgba(1, 1, 1, 0.12)
                            }
                            Rectangle {
                                anchors.fill: parent
                                radius: 16
                                color: "transparent"
                                border.width: 2
                                border.color: swatch.current ? Colors.ink : "transparent"
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: {
                                    screen.model.focusRow("outfit")
                                    screen.model.setOutfit(swatch.modelData)
                                }
                            }
                        }
                    }
                }
                GhostButton {
                    small: true
                    text: "Shuffle"
                    contentItem: Row {
                        spacing: 6
                        Symbol {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "dice"
                            size: 12
                            color: Colors.ink
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Shuffle"
                            font: Type.ghostLabelSmall
                            color: Colors.ink
                        }
                    }
                    onClicked: screen.model.shuffle()
                }
            }
        }
    }

    function step(row, by) {
        screen.model.focusRow(row)
        screen.model.cycleRow(row, by)
    }

    component RowLabel: Text {
        textFormat: Text.PlainText
        property bool lit: false
        Layout.preferredWidth: 56
        font: Type.small
        color: lit ? Colors.brassInk : Colors.inkDim
    }

    Item {
        width: parent.width
        height: nameBlock.implicitHeight + 16
        Rectangle {
            width: parent.width
            height: 1
            color: Colors.hairline
        }
        RowLayout {
            id: nameBlock
            y: 16
            width: parent.width
            spacing: 16
            Column {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                spacing: 8
                Text {
                    text: "Name"
                    font: Type.small
                    color: Colors.inkDim
                    // The field itself is announced by this name.
                    Accessible.ignored: true
                }
                Item {
                    width: parent.width
                    height: 38
                    RoundedBox {
                        anchors.fill: parent
                        radius: 8
                        color: Colors.canvas
                        borderColor: Colors.lineStrong
                        borderWidth: 1
                    }
                    TextInput {
                        id: nameField
                        objectName: "nameField"
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        verticalAlignment: TextInput.AlignVCenter
                        clip: true
                        font: Type.bodyStrong
                        color: Colors.ink
                        selectByMouse: true
                        text: screen.model.name
                        onTextEdited: screen.model.name = text
                        onAccepted: screen.model.goIndex(screen.model.stepIndex + 1)
                        Accessible.role: Accessible.EditableText
                        Accessible.name: "Name"
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: nameField.text.length === 0
                            text: "Vessik"
                            font: Type.bodyStrong
                            color: Colors.inkDim
                            Accessible.ignored: true
                        }
                    }
                }
            }
            Column {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                spacing: 8
                Text {
                    text: "How he talks"
                    font: Type.small
                    color: Colors.inkDim
                }
                VessikSegmented {
                    objectName: "toneSegments"
                    width: Math.min(implicitWidth, parent.width)
                    options: ["calm", "hype", "facts"]
                    selection: screen.model.store.tone
                    label: function (option) { return StepWords.toneLabel(option) }
                    onSelectionChanged: if (selection !== screen.model.store.tone)
                                            screen.model.store.tone = selection
                }
            }
        }
    }

    Item {
        objectName: "voicePreview"
        width: parent.width
        height: preview.implicitHeight + 28
        RoundedBox {
            anchors.fill: parent
            radius: 10
            color: Colors.surface
            borderColor: Colors.hairline
            borderWidth: 1
        }
        Text {
            id: preview
            x: 16
            y: 14
            width: parent.width - 32
            textFormat: Text.StyledText
            wrapMode: Text.WordWrap
            lineHeightMode: Text.FixedHeight
            lineHeight: previewMetrics.height + 4
            font: Type.bodyStrong
            color: Colors.ink
            text: screen.escaped(screen.model.displayName) + " <font color=\"" + Colors.inkDim
                  + "\">" + screen.escaped(StepWords.tonePreview(screen.model.store.tone))
                  + "</font>"
            Accessible.role: Accessible.StaticText
            Accessible.name: screen.model.displayName + " "
                             + StepWords.tonePreview(screen.model.store.tone)
            FontMetrics {
                id: previewMetrics
                font: Type.bodyStrong
            }
        }
    }

    function escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }
}
