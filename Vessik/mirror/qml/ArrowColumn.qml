import QtQuick
import Vessik.Look

// Between the drive cards: how many files go each way, or the two-way arrow once in step.
Column {
    id: arrows
    property var model
    readonly property var value: model.arrows

    width: 52
    spacing: 8
    Item { width: 1; height: 24 }
    Symbol {
        visible: !!arrows.value.inStep
        anchors.horizontalCenter: parent.horizontalCenter
        width: 24
        height: 24
        name: "arrow.left.arrow.right"
        size: 16
        weight: Font.DemiBold
        color: Colors.brassInk
        Accessible.ignored: true
    }
    Repeater {
        model: arrows.value.inStep ? [] : [{ symbol: "arrow.right", data: arrows.value.right },
                                           { symbol: "arrow.left", data: arrows.value.left }]
        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 2
            readonly property color tint: modelData.data.gold ? Colors.brassInk : Colors.inkDim
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.data.label
            Symbol {
                objectName: "arrowTint"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 22
                height: 20
                name: modelData.symbol
                size: 16
                weight: Font.DemiBold
                color: parent.tint
                Accessible.ignored: true
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: modelData.data.count
                textFormat: Text.PlainText
                font: Type.font("JetBrainsMono-Regular", 11)
                color: parent.tint
                Accessible.ignored: true
            }
        }
    }
}
