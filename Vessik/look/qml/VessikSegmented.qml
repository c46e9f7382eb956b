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

    // Laid out from the labels' widths as their texts lay them out (a font's advance can be a
    // point short of that), so a picker given its natural width holds every segment whole. Given
    // less, it shrinks its segments: first the padding around each label (down to 4 points a
    // side), then the labels themselves, shortened with an ellipsis. The segments never add up to
    // more than the room inside the track.
    readonly property real basePadding: compact ? 12 : 14
    // The sum of the labels' whole-point widths; the segments keep it up to date.
    property real labelsWidth: 0
    readonly property real room: width - 6 - row.spacing * Math.max(0, options.length - 1)
    readonly property real fitPadding: options.length === 0 ? basePadding
        : Math.max(4, Math.min(basePadding, (room - labelsWidth) / (2 * options.length)))
    readonly property real labelScale: labelsWidth <= 0 ? 1
        : Math.max(0, Math.min(1, (room - 2 * fitPadding * options.length) / labelsWidth))

    implicitWidth: labelsWidth + 2 * basePadding * options.length
                   + row.spacing * Math.max(0, options.length - 1) + 6
    implicitHeight: 38

    function measure() {
        let sum = 0
        for (let i = 0; i < segments.count; ++i) {
            const segment = segments.itemAt(i)
            if (segment)
                sum += segment.labelWidth
        }
        labelsWidth = sum
    }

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
            id: segments
            model: picker.options.length
            onItemRemoved: Qt.callLater(picker.measure)

            T.AbstractButton {
                id: segment
                readonly property var option: picker.options[index]
                readonly property bool selected: index === picker.selectedIndex

                enabled: !picker.isDisabled(option)
                opacity: enabled ? 1 : 0.4
                leftPadding: picker.fitPadding
                rightPadding: picker.fitPadding
                readonly property real labelWidth: Math.ceil(labelText.implicitWidth)
                onLabelWidthChanged: picker.measure()
                Component.onCompleted: picker.measure()
                width: labelWidth * picker.labelScale + 2 * picker.fitPadding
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
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
            }
        }
    }
}
