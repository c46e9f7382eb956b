import QtQuick
import QtQuick.Layouts
import Vessik.Look
import Vessik.FrontDesk

// One past run on a paper strip: when, which camera, how many clips, how many copies, and its
// stamp. Fixed paper inks in both appearances.
Item {
    id: strip
    property var record: null
    property var facts: record ? DeskScreenRules.strip(record) : null
    implicitHeight: row.implicitHeight + 24
    visible: facts !== null && facts !== undefined

    SoftShadow {
        x: -margin
        y: -margin
        width: parent.width + 2 * margin
        height: parent.height + 2 * margin
        shadowOpacity: 0.35
        blur: 20
        offsetY: 18
        cornerRadius: 4
    }
    RoundedBox {
        anchors.fill: parent
        radius: 4
        color: Colors.paper
    }
    RowLayout {
        id: row
        x: 14
        y: 12
        width: strip.width - 28
        spacing: 12
        Column {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            spacing: 4
            Text {
                text: "VESSIK · LAST RUN"
                font: Type.font("JetBrainsMono-SemiBold", 10, 1.9)
                color: Colors.paperInkDim
            }
            Text {
                objectName: "stripDetail"
                width: parent.width
                text: strip.facts ? strip.facts.detail : ""
                textFormat: Text.PlainText
                font: Type.font("JetBrainsMono-Regular", 11)
                color: Colors.paperInk
                wrapMode: Text.Wrap
            }
        }
        MiniStamp {
            objectName: "stripStamp"
            Layout.leftMargin: 8
            Layout.alignment: Qt.AlignVCenter
            onPaper: true
            verdict: strip.facts ? strip.facts.stamp : "clearCard"
            copies: strip.facts ? strip.facts.copies : 1
        }
    }
}
