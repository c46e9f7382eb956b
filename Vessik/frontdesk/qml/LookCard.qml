import QtQuick
import QtQuick.Layouts
import Vessik.Look
import Vessik.FrontDesk

// The first look at a folder: its name and counts, and the two choices side by side, the one the
// desk recommends highlighted (none while someone waits at the desk).
Item {
    id: card
    property var look: ({})
    property bool waiting: false
    property var chooseAnother: function () {}
    property var tidy: function () {}
    property var sort: function () {}
    readonly property string highlighted: DeskScreenRules.highlightedTask(look, waiting)
    readonly property string name: look.name || ""
    implicitHeight: column.implicitHeight + 24

    RoundedBox {
        anchors.fill: parent
        radius: 10
        color: Colors.surfaceRaised
    }
    Column {
        id: column
        x: 12
        y: 12
        width: card.width - 24
        spacing: 12
        RowLayout {
            width: parent.width
            spacing: 8
            Text {
                objectName: "lookName"
                Layout.alignment: Qt.AlignBaseline
                // Only the name gives way when the row is short; the counts and the button keep
                // their width.
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Layout.maximumWidth: implicitWidth
                text: card.name
                textFormat: Text.PlainText
                font: Type.smallStrong
                color: Colors.ink
                // One line, shortened at its end.
                elide: Text.ElideRight
                maximumLineCount: 1
                LayoutCheck.mayOverflow: true
            }
            Text {
                objectName: "lookCounts"
                Layout.alignment: Qt.AlignBaseline
                Layout.minimumWidth: implicitWidth
                text: Number(card.look.files || 0).toLocaleString(Qt.locale(), "f", 0) + " files · "
                      + Number(card.look.folders || 0).toLocaleString(Qt.locale(), "f", 0)
                      + " folders"
                textFormat: Text.PlainText
                font: Type.caption
                color: Colors.inkDim
                maximumLineCount: 1
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
            StyledButton {
                objectName: "chooseAnother"
                Layout.minimumWidth: implicitWidth
                buttonStyle: "quiet"
                text: "Choose another"
                contentItem: Text {
                    text: "Choose another"
                    font: Type.font("system", 12, 0, Font.DemiBold)
                    color: Colors.brassInk
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: card.chooseAnother()
            }
        }
        Row {
            id: choices
            width: parent.width
            spacing: 8
            readonly property real cardHeight: Math.max(tidyCard.implicitHeight,
                                                        sortCard.implicitHeight)
            ChoiceCard {
                id: tidyCard
                objectName: "tidyChoice"
                width: (choices.width - 8) / 2
                height: choices.cardHeight
                title: "Tidy into folders"
                description: "Real folders by date taken, camera or place. Copies to a new "
                             + "folder first; your originals stay put."
                hint: card.look.summary !== undefined ? card.look.summary : null
                buttonTitle: "Tidy " + card.name + "\u2026"
                highlighted: card.highlighted === "tidy"
                act: card.tidy
            }
            ChoiceCard {
                id: sortCard
                objectName: "sortChoice"
                width: (choices.width - 8) / 2
                height: choices.cardHeight
                title: "Sort by what's in it"
                description: "Collections like trips and talking heads, ready to drag into your "
                             + "editor. Nothing moves."
                buttonTitle: "Sort " + card.name + "\u2026"
                highlighted: card.highlighted === "sort"
                act: card.sort
            }
        }
    }
}
