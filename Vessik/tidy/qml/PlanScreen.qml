import QtQuick
import QtQuick.Controls
import Vessik.Look
import Vessik.Tidy

// How the folder will be tidied: the plan in a sentence, the one question about undated files,
// the choices (how, where, filed, names) and the go button. Every control writes one option of
// the Tidier, which plans again.
Column {
    id: screen
    property var tidier
    readonly property var words: tidier.planView
    readonly property bool inPlace: tidier.mode === "inPlace"
    readonly property bool asking: tidier.needsUndatedAnswer
    objectName: "PlanScreen"
    spacing: 16

    Column {
        width: parent.width
        spacing: 4
        Text {
            width: parent.width
            text: screen.tidier.planSentence.length > 0 ? screen.tidier.planSentence : " "
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Type.heading
            color: Colors.ink
        }
        Text {
            width: parent.width
            text: screen.words.reassurance || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Type.small
            color: Colors.inkDim
        }
    }

    Item {
        visible: screen.tidier.problem !== undefined && screen.tidier.problem !== null
        width: parent.width
        height: visible ? problemText.implicitHeight : 0
        Accessible.role: Accessible.StaticText
        Accessible.name: problemText.text
        ToneIcon { id: problemIcon; tone: "warn"; y: 1 }
        Text {
            id: problemText
            x: problemIcon.width + 6
            width: parent.width - x
            text: parent.visible ? screen.tidier.problem : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Type.small
            color: Colors.warnAmber
            Accessible.ignored: true
        }
    }

    QuestionCard {
        visible: screen.asking && screen.tidier.hasScan
        width: parent.width
        height: visible ? implicitHeight : 0
        tidier: screen.tidier
        words: screen.words
    }

    Column {
        width: parent.width
        PlanRow {
            caption: "How"
            Row {
                width: parent.width
                spacing: 8
                ChoiceCard {
                    width: (parent.width - 8) / 2
                    title: "Copy to a new folder"
                    subtitle: "Your originals stay where they are."
                    selected: !screen.inPlace
                    onClicked: screen.tidier.mode = "copy"
                }
                ChoiceCard {
                    width: (parent.width - 8) / 2
                    title: "Reorganize in place"
                    subtitle: screen.tidier.canReorganizeInPlace
                              ? "Files move, nothing is deleted, and you can undo it."
                              : "Not here: Vessik can't change this folder."
                    enabled: screen.tidier.canReorganizeInPlace
                    selected: screen.inPlace
                    onClicked: screen.tidier.mode = "inPlace"
                }
            }
        }
        PlanRow {
            caption: "Where"
            visible: !screen.inPlace
            height: visible ? implicitHeight : 0
            changeable: true
            onChange: screen.tidier.chooseTarget()
            Column {
                width: parent.width
                spacing: 2
                Text {
                    width: parent.width
                    text: screen.words.targetLocation || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAnywhere
                    maximumLineCount: 2
                    elide: Text.ElideMiddle
                    font.family: "JetBrainsMono-Regular"
                    font.pixelSize: 12
                    color: Colors.ink
                }
                Text {
                    width: parent.width
                    visible: !!screen.words.roomLine
                    text: screen.words.roomLine || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Type.caption
                    color: Colors.inkDim
                }
            }
        }
        PlanRow {
            caption: "Filed"
            Column {
                width: parent.width
                spacing: 8
                VessikComboBox {
                    id: layoutMenu
                    readonly property var layouts: ["month", "day", "dayPlace", "camera", "place"]
                    model: ["By month", "By day", "By day and place", "By camera", "By place"]
                    currentIndex: layouts.indexOf(screen.tidier.layout)
                    font: Type.small
                    Accessible.name: "Filed"
                    onActivated: index => screen.tidier.layout = layouts[index]
                }
                Text {
                    width: parent.width
                    visible: !!screen.words.examplePath
                    text: screen.words.examplePath || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAnywhere
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.family: "JetBrainsMono-Regular"
                    font.pixelSize: 11
                    color: Colors.inkDim
                }
                VessikSegmented {
                    visible: screen.tidier.layout !== "place"
                    compact: true
                    options: [false, true]
                    label: option => option ? "08" : "August"
                    selection: screen.tidier.monthNumbers
                    onSelectionChanged: {
                        if (selection !== screen.tidier.monthNumbers)
                            screen.tidier.monthNumbers = selection
                    }
                }
            }
        }
        PlanRow {
            caption: "Names"
            Column {
                width: parent.width
                spacing: 8
                Text {
                    width: parent.width
                    text: screen.tidier.keepNames ? "The original names"
                                                  : "Camera prefix, then the original name"
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Type.small
                    color: Colors.ink
                }
                FlowRow {
                    width: parent.width
                    visible: (screen.words.chips || []).length > 0
                    spacing: 6
                    Repeater {
                        model: screen.words.chips || []
                        PrefixChip {
                            tidier: screen.tidier
                            camera: modelData.camera
                            prefix: modelData.prefix
                        }
                    }
                }
                VessikCheckBox {
                    text: "Keep the original names"
                    font: Type.caption
                    checked: screen.tidier.keepNames
                    onToggled: screen.tidier.keepNames = checked
                    Accessible.name: text
                }
            }
        }
    }

    Row {
        visible: !screen.asking
        spacing: 12
        StyledButton {
            id: go
            objectName: "go"
            anchors.verticalCenter: parent.verticalCenter
            text: screen.words.goTitle || ""
            enabled: !!screen.words.goEnabled
            onClicked: screen.tidier.carry()
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: screen.words.guardLine || ""
            textFormat: Text.PlainText
            font: Type.caption
            color: Colors.inkDim
        }
    }
}
