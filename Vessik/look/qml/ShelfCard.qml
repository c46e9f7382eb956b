import QtQuick
import Vessik.Look

// A memory card on the shelf: title, a monospaced detail line and, when the card has a
// result, its verdict mark. Clicking anywhere on it emits `activated`.
Item {
    id: card
    property string title: ""
    property string detail: ""
    property var verdict: undefined
    property bool highlighted: false
    property bool dimmed: false
    signal activated()

    readonly property string verdictTone: verdict === undefined || verdict === null
                                          || verdict === "" ? "" : Verdicts.tone(verdict)
    readonly property color detailColor: verdictTone === "good" ? Colors.okGreen
                                         : verdictTone === "caution" ? Colors.warnAmber
                                         : verdictTone !== "" ? Colors.badRed
                                         : highlighted ? Colors.brassInk : Colors.inkDim

    implicitWidth: 160
    implicitHeight: Math.max(58, column.implicitHeight + 16)
    opacity: dimmed ? 0.9 : 1
    Accessible.role: Accessible.Button
    Accessible.name: title + ", " + detail
    Accessible.onPressAction: card.activated()

    RoundedBox {
        anchors.fill: parent
        radius: 8
        color: Colors.surfaceRaised
        borderColor: card.highlighted ? Colors.brassInk : Colors.hairline
        borderWidth: 1
    }
    Column {
        id: column
        x: 8
        y: 8
        width: card.width - 16
        spacing: 4
        Accessible.ignored: true

        Text {
            width: parent.width
            text: card.title
            textFormat: Text.PlainText
            font: Type.smallStrong
            color: Colors.ink
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Math.max(1, Math.floor(Type.smallStrong.pixelSize * 0.7))
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Row {
            spacing: 4
            width: parent.width
            Symbol {
                objectName: "verdictSymbol"
                visible: card.verdictTone !== ""
                anchors.verticalCenter: parent.verticalCenter
                name: card.verdictTone === "good" ? "checkmark"
                    : card.verdictTone === "caution" ? "exclamationmark" : "xmark"
                size: 11
                color: card.detailColor
            }
            Text {
                objectName: "detail"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - (card.verdictTone !== "" ? 15 : 0)
                text: card.detail
                textFormat: Text.PlainText
                font: Type.font("JetBrainsMono-Regular", 11)
                color: card.detailColor
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: card.activated()
    }
}
