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

    // Laid out from the labels' widths, so a picker given less than its natural width shrinks
    // its segments: first the padding around each label (down to 4 points a side), then the
    // labels themselves, shortened with an ellipsis.
    readonly property real basePadding: compact ? 12 : 14
    readonly property real labelsWidth: {
        let sum = 0
        for (const option of options)
            sum += Math.ceil(metrics.advanceWidth(label(option)))
        return sum
    }
    readonly property real room: width - 6 - row.spacing * Math.max(0, options.length - 1)
    readonly property real fitPadding: options.length === 0 ? basePadding
        : Math.max(4, Math.min(basePadding, (room - labelsWidth) / (2 * options.length)))
    readonly property real labelScale: labelsWidth <= 0 ? 1
        : Math.max(0, Math.min(1, (room - 2 * fitPadding * options.length) / labelsWidth))

    implicitWidth: labelsWidth + 2 * basePadding * options.length
                   + row.spacing * Math.max(0, options.length - 1) + 6
    implicitHeight: 38

    FontMetrics {
        id: metrics
        font: Type.smallStrong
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
            model: picker.options.length

            T.AbstractButton {
                id: segment
                readonly property var option: picker.options[index]
                readonly property bool selected: index === picker.selectedIndex

                enabled: !picker.isDisabled(option)
                opacity: enabled ? 1 : 0.4
                leftPadding: picker.fitPadding
                rightPadding: picker.fitPadding
                // The laid-out label can be a fraction wider than its advance: whichever is wider.
                width: Math.ceil(Math.max(metrics.advanceWidth(text), labelText.implicitWidth))
                       * picker.labelScale + 2 * picker.fitPadding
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
