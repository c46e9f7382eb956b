import QtQuick
import Vessik.Look
import QtQuick.Templates as T

// Picks one of a short list of options: a rounded track with the chosen segment raised.
// Choosing a segment writes `selection` and nothing else.
Item {
    id: picker
    property var options: []
    property var selection
    property var isDisabled: function (option) { return false }
    property bool compact: false
    property var label: function (option) { return String(option) }

    // Only the first segment equal to the selection can be raised.
    readonly property int selectedIndex: {
        for (let i = 0; i < options.length; ++i) {
            if (options[i] === selection)
                return i
        }
        return -1
    }

    implicitWidth: row.implicitWidth + 6
    implicitHeight: 38

    onOptionsChanged: {
        for (let i = 0; i < options.length; ++i) {
            if (options.indexOf(options[i]) !== i) {
                Type.log("segmented picker: option " + String(options[i]) + " is listed twice")
                return
            }
        }
    }

    RoundedBox {
        anchors.fill: parent
        radius: 8
        color: Colors.surfaceRaised
    }

    Row {
        id: row
        x: 3
        y: 3
        spacing: 2

        Repeater {
            model: picker.options.length

            T.AbstractButton {
                id: segment
                readonly property var option: picker.options[index]
                readonly property bool selected: index === picker.selectedIndex

                enabled: !picker.isDisabled(option)
                opacity: enabled ? 1 : 0.4
                implicitWidth: labelText.implicitWidth + 2 * (picker.compact ? 12 : 14)
                implicitHeight: 32
                text: picker.label(option)
                onClicked: picker.selection = option

                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.selected: selected

                EasedNumber {
                    id: raised
                    target: segment.selected ? 1 : 0
                }
                EasedColor {
                    id: ink
                    target: segment.selected ? Colors.ink : Colors.inkDim
                }

                background: Item {
                    opacity: raised.value
                    SoftShadow {
                        x: -margin
                        y: -margin
                        width: parent.width + 2 * margin
                        height: parent.height + 2 * margin
                        shadowOpacity: 0.25
                        blur: 1
                        offsetY: 1
                        cornerRadius: 6
                    }
                    RoundedBox {
                        anchors.fill: parent
                        radius: 6
                        color: Colors.surface
                    }
                }
                contentItem: Text {
                    id: labelText
                    text: segment.text
                    font: Type.smallStrong
                    color: ink.value
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    maximumLineCount: 1
                    wrapMode: Text.NoWrap
                    Accessible.ignored: true
                }
            }
        }
    }
}
