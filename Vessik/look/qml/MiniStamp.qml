import QtQuick
import Vessik.Look

// A verdict's symbol and word in a thin tilted frame; fixed inks on paper. Read as the word.
Item {
    id: stamp
    property string verdict: "clearCard"
    property int copies: 1
    property bool onPaper: false

    readonly property string tone: Verdicts.tone(verdict)
    readonly property color ink: onPaper ? Verdicts.paperInk(verdict)
                                 : tone === "good" ? Colors.okGreen
                                 : tone === "caution" ? Colors.warnAmber : Colors.badRed

    implicitWidth: row.implicitWidth + 12
    implicitHeight: row.implicitHeight + 8
    rotation: -8
    Accessible.role: Accessible.StaticText
    Accessible.name: Verdicts.word(verdict, copies)

    RoundedBox {
        anchors.fill: parent
        radius: 4
        borderColor: stamp.ink
        borderWidth: 1.5
    }
    Row {
        id: row
        x: 6
        y: 4
        spacing: 4
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: Verdicts.symbol(stamp.verdict)
            size: 9
            weight: Font.DemiBold
            color: stamp.ink
            Accessible.ignored: true
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: Verdicts.word(stamp.verdict, stamp.copies)
            textFormat: Text.PlainText
            font: Type.font("JetBrainsMono-SemiBold", 9, 1.71)
            color: stamp.ink
        }
    }
}
