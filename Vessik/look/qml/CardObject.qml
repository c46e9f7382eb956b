import QtQuick
import Vessik.Look

// A memory card seen from the front: cut corner, gold contacts and a paper label with the
// name, the model line and one detail line. 200 × 260 at `cardScale` 1; takes its scaled size.
Item {
    id: card
    property string name: ""
    property string model: ""
    property string details: ""
    property real cardScale: 1

    implicitWidth: 200 * cardScale
    implicitHeight: 260 * cardScale
    Accessible.role: Accessible.Graphic
    Accessible.name: "SD card labeled " + name

    Item {
        id: design
        width: 200
        height: 260
        anchors.centerIn: parent
        scale: card.cardScale
        Accessible.ignored: true

        CardBody {
            anchors.fill: parent
        }
        Row {
            objectName: "contacts"
            x: 22
            y: 14
            spacing: 5
            Repeater {
                model: 7
                RoundedBox {
                    width: 11
                    height: 28
                    radius: 2
                    color: Colors.brass
                    opacity: 0.85
                }
            }
        }
        RoundedBox {
            objectName: "label"
            x: 18
            y: 96
            width: 164
            height: 142
            radius: 6
            color: Colors.paper
            clip: true

            Column {
                x: 14
                y: 12
                width: parent.width - 28
                Text {
                    width: parent.width
                    text: card.name
                    textFormat: Text.PlainText
                    font: Type.font("system", 22, 0, Font.DemiBold)
                    color: Colors.paperInk
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 13
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Item { width: 1; height: 4 }
                Text {
                    objectName: "model"
                    width: parent.width
                    text: card.model.toUpperCase()
                    textFormat: Text.PlainText
                    font: Type.font("JetBrainsMono-Regular", 10)
                    color: Colors.paperInkDim
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Item { width: 1; height: 12 }
                Item {
                    width: parent.width
                    height: 1
                    clip: true
                    Repeater {
                        model: Math.ceil(parent.width / 6)
                        Rectangle {
                            x: index * 6
                            width: 3
                            height: 1
                            color: Colors.paperRule
                        }
                    }
                }
                Item { width: 1; height: 12 }
                Text {
                    objectName: "details"
                    width: parent.width
                    text: card.details.toUpperCase()
                    textFormat: Text.PlainText
                    font: Type.font("JetBrainsMono-Regular", 11)
                    color: Colors.paperInk
                    wrapMode: Text.Wrap
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 8
                    elide: Text.ElideRight
                    maximumLineCount: 2
                }
            }
        }
    }
}
