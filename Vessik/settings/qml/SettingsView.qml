import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Vessik.Look
import Vessik.RunWindow

// The settings window's whole content, 980 × 620: the sidebar with the mascot's card, the five
// sections and the carried line; the chosen section's pane beside it. A pane is made afresh
// each time its section is shown.
Rectangle {
    id: view
    property QtObject settings
    property string section: "general"
    // The seam of the folder panel: done(url) with the folder the user chose, or never.
    property var chooseFolder: function (done) {
        folderDialog.done = done
        folderDialog.open()
    }
    signal replaySetup()

    readonly property var sections: [
        { id: "general", title: "General" },
        { id: "copies", title: "Copies" },
        { id: "cameras", title: "Cameras" },
        { id: "brain", title: "Brain" },
        { id: "privacy", title: "Privacy" }
    ]

    implicitWidth: 980
    implicitHeight: 620
    width: 980
    height: 620
    color: Colors.canvas

    Row {
        anchors.fill: parent

        Rectangle {
            id: sidebar
            objectName: "sidebar"
            width: 248
            height: parent.height
            color: Colors.surface

            Column {
                id: sideColumn
                x: 12
                y: 18
                width: parent.width - 24
                spacing: 20

                Item {
                    objectName: "identityCard"
                    width: parent.width
                    height: 76
                    RoundedBox {
                        anchors.fill: parent
                        radius: 12
                        color: Colors.canvas
                        borderColor: Colors.hairline
                        borderWidth: 1
                    }
                    Row {
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12
                        Item {
                            width: 44
                            height: 44
                            // The avatar shows the figure from the chest up.
                            clip: true
                            LayoutCheck.mayOverflow: true
                            Accessible.ignored: true
                            RoundedBox {
                                anchors.fill: parent
                                radius: 8
                                color: Colors.surfaceRaised
                            }
                            VessikFigure {
                                anchors.horizontalCenter: parent.horizontalCenter
                                y: 2
                                look: view.settings.store.look
                                figureWidth: 44
                            }
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            Text {
                                objectName: "identityName"
                                width: sideColumn.width - 32 - 56
                                text: view.settings.name
                                textFormat: Text.PlainText
                                font: Type.serifTitle
                                color: Colors.ink
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            Text {
                                objectName: "runsLine"
                                text: view.settings.runsLine
                                textFormat: Text.PlainText
                                font: Type.caption
                                color: Colors.inkDim
                            }
                        }
                    }
                }

                Column {
                    width: parent.width
                    spacing: 2
                    Repeater {
                        model: view.sections
                        Item {
                            id: sectionRow
                            required property var modelData
                            readonly property bool selected: view.section === modelData.id
                            objectName: "section_" + modelData.id
                            width: parent.width
                            height: 34
                            Accessible.role: Accessible.Button
                            Accessible.name: modelData.title
                            Accessible.selected: selected
                            Accessible.onPressAction: view.section = modelData.id
                            RoundedBox {
                                anchors.fill: parent
                                radius: 8
                                color: sectionRow.selected ? Colors.surfaceRaised : "transparent"
                            }
                            Text {
                                x: 8
                                anchors.verticalCenter: parent.verticalCenter
                                text: sectionRow.modelData.title
                                textFormat: Text.PlainText
                                font: Type.smallStrong
                                color: sectionRow.selected ? Colors.ink : Colors.inkDim
                            }
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: view.section = sectionRow.modelData.id
                            }
                        }
                    }
                }
            }

            Text {
                objectName: "carriedLine"
                visible: view.settings.carried !== ""
                x: 20
                width: parent.width - 40
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 18
                textFormat: Text.StyledText
                text: "Vessik has carried <b><font color=\"" + Colors.ink + "\">"
                      + view.settings.carried + "</font></b> for you."
                font: Type.caption
                color: Colors.inkDim
                wrapMode: Text.WordWrap
            }
        }

        Rectangle {
            width: 1
            height: parent.height
            color: Colors.hairline
        }

        Item {
            id: detail
            width: parent.width - sidebar.width - 1
            height: parent.height

            Flickable {
                id: scroller
                objectName: "paneScroller"
                visible: !DeskEnvironment.drawsScrollContent
                anchors.fill: parent
                contentWidth: width
                contentHeight: scrolled.height
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: VessikScrollBar { policy: ScrollBar.AsNeeded }
                Item {
                    id: scrolled
                    width: scroller.width
                    height: paneLoader.height + 72
                }
            }
            Item {
                id: stretched
                visible: DeskEnvironment.drawsScrollContent
                anchors.fill: parent
            }

            Loader {
                id: paneLoader
                objectName: "pane"
                parent: DeskEnvironment.drawsScrollContent ? stretched : scrolled
                x: 44
                y: 36
                width: detail.width - 88
                height: item ? item.implicitHeight : 0
                sourceComponent: view.section === "copies" ? copiesPane
                               : view.section === "cameras" ? camerasPane
                               : view.section === "brain" ? brainPane
                               : view.section === "privacy" ? privacyPane : generalPane
            }
        }
    }

    Component {
        id: generalPane
        GeneralPane {
            settings: view.settings
            onReplaySetup: view.replaySetup()
        }
    }
    Component {
        id: copiesPane
        CopiesPane {
            settings: view.settings
            chooseFolder: view.chooseFolder
        }
    }
    Component {
        id: camerasPane
        CamerasPane { settings: view.settings }
    }
    Component {
        id: brainPane
        BrainPane { settings: view.settings }
    }
    Component {
        id: privacyPane
        PrivacyPane { settings: view.settings }
    }

    FolderDialog {
        id: folderDialog
        objectName: "folderDialog"
        property var done: null
        acceptLabel: "Use this folder"
        onAccepted: {
            if (done && selectedFolder.toString() !== "")
                done(selectedFolder)
            done = null
        }
        onRejected: done = null
    }
}
