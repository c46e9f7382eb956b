import QtQuick
import Vessik.Look

// A phone seen from the front, 120 × 236, its screen showing one moment of the connection:
// "trust", "grid", "locked" or "done". Read as one element: the name and what the phone does.
Item {
    id: phone
    property string screen: "grid"
    property string name: ""

    readonly property real tileSize: (120 - 12 - 20 - 6) / 3

    implicitWidth: 120
    implicitHeight: 236
    Accessible.role: Accessible.Graphic
    Accessible.name: screen === "trust" ? name + ", asking whether to trust this computer"
                   : screen === "locked" ? name + ", locked"
                   : screen === "done" ? name + ", backed up" : name

    Item {
        width: 120
        height: 236
        anchors.centerIn: parent
        Accessible.ignored: true

        RoundedBox {
            anchors.fill: parent
            radius: 24
            color: Colors.phoneBody
            borderColor: Colors.phoneEdge
            borderWidth: 1
        }
        RoundedBox {
            id: glass
            objectName: "glass"
            anchors.fill: parent
            anchors.margins: 6
            radius: 18
            color: Colors.screenBlack

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 6
                width: 38
                height: 11
                radius: 5.5
                color: "black"
            }
            Item {
                id: content
                anchors.fill: parent
                anchors.margins: 10

                RoundedBox {
                    objectName: "trust"
                    visible: phone.screen === "trust"
                    anchors.centerIn: parent
                    width: parent.width
                    height: dialog.implicitHeight + 9
                    radius: 9
                    color: Colors.phoneTile

                    Column {
                        id: dialog
                        x: 6
                        y: 9
                        width: parent.width - 12
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: "Trust this computer?"
                            font: Type.font("system", 9, 0, Font.Bold)
                            color: Colors.inkOnDark
                            wrapMode: Text.Wrap
                        }
                        Item { width: 1; height: 3 }
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: "Your photos will be readable from it."
                            font: Type.font("system", 7.5)
                            color: Colors.inkDimOnDark
                            wrapMode: Text.Wrap
                        }
                        Item { width: 1; height: 8 }
                        Rectangle { width: parent.width; height: 1; color: Colors.phoneEdge }
                        Row {
                            width: parent.width
                            height: 22
                            Text {
                                width: (parent.width - 1) / 2
                                height: parent.height
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                text: "Don't"
                                font: Type.font("system", 8)
                                color: Colors.inkDimOnDark
                            }
                            Rectangle { width: 1; height: parent.height; color: Colors.phoneEdge }
                            Text {
                                width: (parent.width - 1) / 2
                                height: parent.height
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                text: "Trust"
                                font: Type.font("system", 8, 0, Font.Bold)
                                color: Colors.brass
                            }
                        }
                    }
                }
                Grid {
                    objectName: "grid"
                    visible: phone.screen === "grid"
                    anchors.centerIn: parent
                    columns: 3
                    spacing: 3
                    Repeater {
                        model: 12
                        RoundedBox {
                            width: phone.tileSize
                            height: phone.tileSize
                            radius: 2
                            color: index % 8 < 4 ? Colors.photoTilesA[index % 8]
                                                 : Colors.photoTilesB[index % 8 - 4]
                        }
                    }
                }
                Column {
                    objectName: "locked"
                    visible: phone.screen === "locked"
                    anchors.centerIn: parent
                    spacing: 6
                    Symbol {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "lock.fill"
                        size: 22
                        color: Colors.warnAmber
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Locked"
                        font: Type.font("system", 9)
                        color: Colors.inkDimOnDark
                    }
                }
                Symbol {
                    objectName: "done"
                    visible: phone.screen === "done"
                    anchors.centerIn: parent
                    name: "checkmark.circle.fill"
                    size: 30
                    color: Colors.okGreen
                }
            }
        }
    }
}
