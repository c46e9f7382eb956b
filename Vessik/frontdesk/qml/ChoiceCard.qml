import QtQuick
import Vessik.Look

// One of the look card's two choices: what it does, why (the tidy card's hint), and its button,
// strong when the desk recommends it.
Item {
    id: card
    property string title: ""
    property string description: ""
    property var hint: null
    property string buttonTitle: ""
    property bool highlighted: false
    property var act: function () {}
    implicitHeight: column.implicitHeight + 24

    RoundedBox {
        anchors.fill: parent
        radius: 10
        color: Colors.surface
        borderColor: card.highlighted ? Qt.rgba(Colors.brass.r, Colors.brass.g, Colors.brass.b,
                                                0.55)
                                      : Colors.hairline
        borderWidth: 1
    }
    Column {
        id: column
        x: 12
        y: 12
        width: card.width - 24
        spacing: 8
        Text {
            text: card.title
            textFormat: Text.PlainText
            font: Type.smallStrong
            color: Colors.ink
        }
        Text {
            width: parent.width
            text: card.description
            textFormat: Text.PlainText
            font: Type.caption
            color: Colors.inkDim
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "choiceHint"
            visible: card.hint !== null && card.hint !== undefined
            width: parent.width
            text: visible ? card.hint : ""
            textFormat: Text.PlainText
            font: Type.micro
            color: Colors.brassInk
            wrapMode: Text.Wrap
        }
        StyledButton {
            objectName: "choiceButton"
            width: Math.min(implicitWidth, parent.width)
            buttonStyle: card.highlighted ? "primary" : "ghost"
            small: true
            text: card.buttonTitle
            // One line; a long folder's name is shortened at its end.
            LayoutCheck.mayOverflow: true
            contentItem: Text {
                text: card.buttonTitle
                textFormat: Text.PlainText
                font: parent.font
                color: card.highlighted ? Colors.onBrass : Colors.ink
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: card.act()
        }
    }
}
