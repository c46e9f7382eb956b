import QtQuick
import QtQuick.Controls
import Vessik.Look
import Vessik.RunWindow

// The FILED row's panel: the layouts, the shoot's name for a layout by day and name, the user's
// names for the places found, and the month style where folders carry month names.
Column {
    id: panel
    property var run: null
    readonly property string layout: run ? run.layout : "month"
    readonly property var places: run && run.foundPlaces ? run.foundPlaces : []
    readonly property var adviceTag: run && run.planAdvice && run.planAdvice.tag ? run.planAdvice.tag
                                                                              : null
    readonly property var monthStyles: PlanRules.monthStyles(layout)

    width: parent ? parent.width : 324
    spacing: 4

    ListHeading { text: "HOW IT'S FILED" }
    Repeater {
        model: panel.run ? panel.run.layoutChoices : []
        ChoiceRow {
            required property string modelData
            width: panel.width
            title: PlanRules.layoutChoiceTitle(modelData)
            detail: {
                const examples = panel.run.filedExamples || {}
                return examples[modelData] !== undefined ? String(examples[modelData]) : ""
            }
            selected: panel.layout === modelData
            onClicked: {
                if (panel.run.layout !== modelData)
                    panel.run.layout = modelData
            }
        }
    }

    Row {
        objectName: "shootRow"
        visible: panel.layout === "dayTag"
        leftPadding: 8
        spacing: 6
        height: 30
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            name: "tag"
            size: 12
            color: Colors.brassInk
            Accessible.ignored: true
        }
        TextField {
            id: shootField
            objectName: "shootField"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(200, panel.width - 40 - (useTag.visible ? useTag.width + 6 : 0))
            text: panel.run ? panel.run.shootTag : ""
            placeholderText: panel.adviceTag !== null ? String(panel.adviceTag) : "Name this shoot"
            placeholderTextColor: Colors.inkDim
            font: Type.caption
            color: Colors.ink
            padding: 0
            background: Item {}
            selectByMouse: true
            Accessible.name: "Shoot name"
            onTextEdited: {
                panel.run.shootTag = text
                if (text !== panel.run.shootTag)
                    text = Qt.binding(() => panel.run ? panel.run.shootTag : "")
            }
        }
        AbstractButton {
            id: useTag
            objectName: "useTag"
            visible: panel.run !== null && panel.run.shootTag === "" && panel.adviceTag !== null
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: Trace.isOn ? 6 : 0
            rightPadding: leftPadding
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: "Use " + panel.adviceTag
            onClicked: panel.run.shootTag = String(panel.adviceTag)
            background: Item {}
            contentItem: Text {
                text: "Use " + panel.adviceTag
                font: Type.caption
                color: Colors.brassInk
                textFormat: Text.PlainText
            }
            DemoGlow {
                anchors.fill: parent
                worker: panel.run && panel.run.planAdvice && panel.run.planAdvice.source === "model"
                        ? "agent" : "code"
                radius: 8
            }
        }
    }

    ListHeading {
        visible: panel.layout === "place" && panel.places.length > 0
        text: "YOUR NAMES FOR PLACES"
    }
    Repeater {
        model: panel.layout === "place" ? panel.places.slice(0, 8) : []
        PlaceNameRow {
            required property var modelData
            width: panel.width
            found: String(modelData.found)
            count: Number(modelData.count)
            name: modelData.name !== undefined ? String(modelData.name)
                                               : panel.run.placeName(modelData.found)
            onRename: text => panel.run.renamePlace(found, text)
        }
    }
    ListNote {
        visible: panel.layout === "place" && text.length > 0
        text: PlanRules.morePlacesNote(panel.places.length)
    }

    ListHeading {
        visible: panel.monthStyles.length > 0
        text: "MONTH FOLDERS"
    }
    Repeater {
        model: panel.monthStyles
        ChoiceRow {
            required property var modelData
            width: panel.width
            title: modelData.title
            selected: panel.run !== null && panel.run.monthStyle === modelData.style
            onClicked: {
                if (panel.run.monthStyle !== modelData.style)
                    panel.run.monthStyle = modelData.style
            }
        }
    }
}
