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
    // side), then the longest labels, shortened with an ellipsis, so that short ones stay whole as
    // long as they can. The segments never add up to more than the room inside the track.
    readonly property real basePadding: compact ? 12 : 14
    // The labels' whole-point widths; the segments keep them up to date.
    property var labelWidths: []
    readonly property real labelsWidth: labelWidths.reduce((sum, w) => sum + w, 0)
    readonly property real shortestLabel: labelWidths.length === 0 ? 0 : Math.min(...labelWidths)
    readonly property real room: width - 6 - row.spacing * Math.max(0, options.length - 1)
    readonly property real fitPadding: options.length === 0 ? basePadding
        : Math.max(4, Math.min(basePadding, (room - labelsWidth) / (2 * options.length)))
    // No label is wider than this: the widths left for the labels shared out, the narrowest
    // labels whole and the rest cut to the same width.
    readonly property real labelCap: {
        let left = Math.max(0, room - 2 * fitPadding * options.length)
        if (labelsWidth <= left)
            return Number.MAX_VALUE
        const sorted = labelWidths.slice().sort((a, b) => a - b)
        for (let i = 0; i < sorted.length; ++i) {
            const sharing = sorted.length - i
            if (sorted[i] * sharing > left)
                return left / sharing
            left -= sorted[i]
        }
        return Number.MAX_VALUE
    }

    implicitWidth: labelsWidth + 2 * basePadding * options.length
                   + row.spacing * Math.max(0, options.length - 1) + 6
    implicitHeight: 38

    function measure() {
        const widths = []
        for (let i = 0; i < segments.count; ++i) {
            const segment = segments.itemAt(i)
            if (segment)
                widths.push(segment.naturalWidth)
        }
        labelWidths = widths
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
                readonly property real naturalWidth: Math.ceil(labelText.implicitWidth)
                onNaturalWidthChanged: picker.measure()
                Component.onCompleted: picker.measure()
                width: Math.min(naturalWidth, picker.labelCap) + 2 * picker.fitPadding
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
                    textFormat: Text.PlainText
                    font: Type.smallStrong
                    color: ink.value
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    maximumLineCount: 1
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                    // A label longer than the others, shortened while every label as short as
                    // the shortest stays whole, is the design's way to fit; a label cut below
                    // that is a picker given too little room.
                    LayoutCheck.mayOverflow: segment.naturalWidth > picker.labelCap
                                             && picker.labelCap >= picker.shortestLabel
                    Accessible.ignored: true
                }
            }
        }
    }
}
