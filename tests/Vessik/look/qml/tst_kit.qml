import QtQuick
import QtTest
import Vessik.Look

Item {
    id: root
    width: 400
    height: 300

    Component { id: primary; PrimaryButton { text: "Back up" } }
    Component { id: ghost; GhostButton { text: "Later" } }
    Component { id: quiet; QuietButton { text: "Not now" } }
    Component { id: badge; StatusBadge { status: "warn"; text: "Partial" } }
    Component { id: segmented; VessikSegmented {} }
    Component { id: escalation; EscalationNote {} }
    // A box over its shadow and a bubble, hidden at first.
    Component {
        id: hiddenAtFirst
        Item {
            width: 400
            height: 300
            visible: false
            SoftShadow {
                x: 20 - margin
                y: 20 - margin
                width: 160 + 2 * margin
                height: 100 + 2 * margin
                cornerRadius: 8
                shadowOpacity: 0.6
                blur: 4
                offsetY: 30
            }
            RoundedBox { x: 20; y: 20; width: 160; height: 100; radius: 8; color: "#3366cc" }
            BubbleShape {
                x: 220 - margin
                y: 20 - margin
                width: 160 + 2 * margin
                height: 120 + 2 * margin
                color: "#cc6633"
            }
        }
    }

    function near(a, b) {
        return Math.abs(a.r - b.r) * 255 <= 3 && Math.abs(a.g - b.g) * 255 <= 3
               && Math.abs(a.b - b.b) * 255 <= 3
    }

    TestCase {
        name: "Kit"
        when: windowShown

        function pixel(item, x, y) {
            return grabImage(item).pixel(x, y)
        }

        function init() {
            Clock.setNow(0)
            Appearance.dark = false
            ReduceMotion.on = false
        }

        // Items that draw from pieces skip them while hidden; shown, they draw.
        function test_hiddenItemsDrawOnceShown() {
            const scene = createTemporaryObject(hiddenAtFirst, root)
            const hidden = grabImage(root)
            verify(!Qt.colorEqual(hidden.pixel(100, 70), "#3366cc"))
            scene.visible = true
            const shown = grabImage(root)
            verify(Qt.colorEqual(shown.pixel(100, 70), "#3366cc"))
            verify(Qt.colorEqual(shown.pixel(300, 80), "#cc6633"))
            // The shadow shows below the box, darker than the canvas beside it.
            const under = shown.pixel(100, 140), beside = shown.pixel(100, 290)
            verify(under.r < beside.r - 0.1, under + " " + beside)
        }

        function test_buttonSizes() {
            const small = createTemporaryObject(primary, root, { small: true })
            compare(small.height, 34)
            compare(small.leftPadding, 14)
            compare(small.rightPadding, 14)
            const regular = createTemporaryObject(primary, root)
            compare(regular.height, 44)
            compare(regular.leftPadding, 20)
            const g = createTemporaryObject(ghost, root)
            compare(g.height, 44)
            compare(g.leftPadding, 18)
            const gs = createTemporaryObject(ghost, root, { small: true })
            compare(gs.leftPadding, 14)
            const q = createTemporaryObject(quiet, root)
            compare(q.height, 34)
            compare(q.leftPadding, 0)
        }

        function test_hoverEasesOutOverAFifthOfASecond() {
            const button = createTemporaryObject(primary, root)
            verify(near(pixel(button, 2, 22), Colors.brass))
            button.hovering = true
            Clock.setNow(0.1)
            const mid = pixel(button, 2, 22)
            verify(!near(mid, Colors.brass) && !near(mid, Colors.brassBright))
            // Ease-out: more than halfway there at half the time.
            verify(mid.g - Colors.brass.g > (Colors.brassBright.g - Colors.brass.g) / 2)
            Clock.setNow(0.2)
            verify(near(pixel(button, 2, 22), Colors.brassBright))
        }

        function test_pressDimsAtOnce() {
            const button = createTemporaryObject(primary, root)
            button.down = true
            compare(button.opacity, 0.85)
            const q = createTemporaryObject(quiet, root)
            q.down = true
            compare(q.opacity, 0.7)
        }

        function test_quietHasNoHover() {
            const q = createTemporaryObject(quiet, root)
            verify(!q.hoverEnabled)
            q.hovering = true
            Clock.setNow(1)
            compare(q.background.color, Qt.rgba(0, 0, 0, 0))
        }

        function test_reduceMotionMakesHoverInstant() {
            ReduceMotion.on = true
            const button = createTemporaryObject(primary, root)
            button.hovering = true
            verify(near(pixel(button, 2, 22), Colors.brassBright))
        }

        function test_flippingAppearanceRecoloursWithoutRebuilding() {
            const b = createTemporaryObject(badge, root)
            const disc = b.children[0]
            verify(near(pixel(b, 9, 2), Qt.color("#B8560F")))
            const brass = Colors.brass
            Appearance.dark = true
            compare(b.children[0], disc)
            verify(near(pixel(b, 9, 2), Qt.color("#FF9A4D")))
            compare(Colors.brass, brass)
            Appearance.setName("sepia")
            verify(!Appearance.dark)
            verify(near(pixel(b, 9, 2), Qt.color("#B8560F")))
        }

        function test_badgeReadsAsItsText() {
            const b = createTemporaryObject(badge, root)
            compare(b.Accessible.name, "Partial")
            compare(b.children[0].Accessible.ignored, true)
        }

        function test_segmentedDisabledAndSelection() {
            const picker = createTemporaryObject(segmented, root, {
                options: ["Calm", "Hype", "Facts"], selection: "Calm",
                isDisabled: function (o) { return o === "Hype" } })
            waitForRendering(picker, eventWaitMs)
            const row = picker.children[1]
            const hype = row.children[1]
            compare(hype.opacity, 0.4)
            mouseClick(hype)
            compare(picker.selection, "Calm")
            mouseClick(row.children[2])
            compare(picker.selection, "Facts")
            compare(picker.selectedIndex, 2)
            picker.selection = "Nope"
            compare(picker.selectedIndex, -1)
        }

        function test_segmentedDuplicatesRaiseTheFirstOnly() {
            const picker = createTemporaryObject(segmented, root, {
                options: ["A", "B", "A"], selection: "A" })
            compare(picker.selectedIndex, 0)
            const row = picker.children[1]
            verify(row.children[0].selected)
            verify(!row.children[2].selected)
        }

        function test_segmentedShrinksItsSegmentsToItsWidth() {
            const options = ["Calm", "Hype", "Just the facts"]
            const natural = createTemporaryObject(segmented, root, { options: options })
            const picker = createTemporaryObject(segmented, root, {
                options: options, selection: "Just the facts", width: natural.implicitWidth - 12 })
            waitForRendering(picker, eventWaitMs)
            const row = picker.children[1]
            const last = row.children[2]
            // The padding gives way first: everything inside, no word cut.
            verify(row.x + last.x + last.width <= picker.width - 3 + 0.5,
                   (row.x + last.x + last.width) + " of " + picker.width)
            verify(!last.contentItem.truncated)
            // Far narrower: the words shorten too, still inside.
            picker.width = 120
            waitForRendering(picker, eventWaitMs)
            verify(row.x + last.x + last.width <= picker.width - 3 + 0.5)
            verify(last.contentItem.truncated)
            // Given room, the segments keep their natural size.
            picker.width = natural.implicitWidth + 40
            fuzzyCompare(last.width, last.contentItem.implicitWidth + 2 * 14, 1)
        }

        // At its natural width and narrower, no segment runs past the track's inner edge, and
        // at its natural width every label is whole.
        function test_noSegmentRunsPastItsPicker_data() {
            return [
                { tag: "copies", options: [1, 2], labels: ["1 copy", "2 copies"], compact: false },
                { tag: "modes", options: ["a", "b"], labels: ["Ask first", "Autopilot"],
                  compact: true },
                { tag: "layouts", options: [0, 1, 2, 3, 4],
                  labels: ["YYYY/MM", "YYYY/MM-DD", "YYYY-MM-DD", "Camera/YYYY", "Flat"],
                  compact: true },
                { tag: "wide letters", options: [0, 1, 2], labels: ["WWW", "MMMM", "mmmmm"],
                  compact: false },
            ]
        }
        function test_noSegmentRunsPastItsPicker(data) {
            const picker = createTemporaryObject(segmented, root, {
                options: data.options, compact: data.compact,
                label: function (o) { return data.labels[data.options.indexOf(o)] } })
            const natural = picker.implicitWidth
            for (const width of [natural, natural - 1, natural - 7, 90]) {
                picker.width = width
                waitForRendering(picker, eventWaitMs)
                const row = picker.children[1]
                for (let i = 0; i < data.options.length; ++i) {
                    const segment = row.children[i]
                    verify(row.x + segment.x + segment.width <= picker.width - 3 + 0.01,
                           data.labels[i] + " ends at " + (row.x + segment.x + segment.width)
                           + " in " + picker.width + " at width " + width)
                    if (width === natural)
                        verify(!segment.contentItem.truncated, data.labels[i] + " is cut")
                }
            }
        }

        function test_compactPadding() {
            const wide = createTemporaryObject(segmented, root, { options: ["A"] })
            const compact = createTemporaryObject(segmented, root, { options: ["A"], compact: true })
            compare(wide.implicitWidth - compact.implicitWidth, 4)
            compare(compact.implicitHeight, 38)
        }

        function test_escalationWithoutItems() {
            const note = createTemporaryObject(escalation, root, {
                sentence: "Nothing to list.", heading: "Files", items: [] })
            compare(note.implicitHeight, 0)
            compare(note.Accessible.name, "Nothing to list.")
            const five = createTemporaryObject(escalation, root, {
                sentence: "S.", heading: "files", items: ["a", "b", "c", "d", "e"] })
            compare(five.Accessible.name, "S. files: a, b, c, d, e")
            compare(five.hiddenCount, 0)
        }
    }
}
