import QtQuick
import QtTest
import Vessik.Look

// The kit's controls: the progress bar's fill and sweep, the check box, the combo box's choices,
// the buttons' disabled look and the ghost button's edge on a raised card.
Item {
    id: root
    width: 500
    height: 400

    Component { id: barComponent; VessikProgressBar { width: 300 } }
    Component { id: checkComponent; VessikCheckBox { text: "Read every file" } }
    Component {
        id: comboComponent
        VessikComboBox { model: ["By month", "By day", "By camera"] }
    }
    Component { id: buttonComponent; StyledButton { text: "Go" } }
    TextMetrics { id: widest; font: Type.small; text: "By camera" }
    Component {
        id: tippedComponent
        StyledButton {
            id: tipped
            property alias tip: tip
            property int tipDelay: 0
            x: 20
            y: 200
            text: "Go"
            VessikToolTip {
                id: tip
                visible: tipped.hovered
                delay: tipped.tipDelay
                text: "Adds only the missing files, each checked against its card's "
                      + "fingerprint. Nothing is deleted."
            }
        }
    }

    TestCase {
        name: "Controls"
        when: windowShown

        function init() {
            Clock.setNow(0)
            ReduceMotion.on = false
        }
        function fillOf(bar) {
            return bar.contentItem.children[0]
        }

        function test_theBarFillsItsPosition() {
            const bar = createTemporaryObject(barComponent, root, { from: 0, to: 40, value: 10 })
            compare(bar.height, 4)
            compare(fillOf(bar).width, 75)
            bar.value = 40
            compare(fillOf(bar).width, 300)
        }

        function test_theSweepRunsOnlyWhileItCanBeSeen() {
            const bar = createTemporaryObject(barComponent, root, { indeterminate: true })
            verify(bar.sweeping)
            Clock.setNow(0.35)
            fuzzyCompare(bar.sweep, 0.25, 1e-9)
            const x = fillOf(bar).x
            Clock.setNow(0.7)
            verify(fillOf(bar).x > x)
            // Hidden, it neither sweeps nor reads the clock.
            bar.visible = false
            verify(!bar.sweeping)
            compare(bar.sweep, 0)
            // Reduce motion: no sweep either.
            bar.visible = true
            ReduceMotion.on = true
            verify(!bar.sweeping)
        }

        function test_theCheckBoxToggles() {
            const box = createTemporaryObject(checkComponent, root, {})
            verify(!box.checked)
            mouseClick(box)
            verify(box.checked)
            compare(box.opacity, 1)
            box.enabled = false
            compare(box.opacity, 0.4)
            mouseClick(box)
            verify(box.checked)
        }

        function test_theComboBoxOffersEveryChoice() {
            const combo = createTemporaryObject(comboComponent, root, { currentIndex: 0 })
            let chosen = -1
            combo.activated.connect(i => chosen = i)
            compare(combo.displayText, "By month")
            // As wide as its widest choice, whichever is chosen.
            verify(combo.width >= widest.advanceWidth + combo.leftPadding + combo.rightPadding)
            mouseClick(combo)
            tryVerify(() => combo.popup.opened, eventWaitMs)
            const list = combo.popup.contentItem
            tryVerify(() => list.itemAtIndex(2) !== null, eventWaitMs)
            mouseClick(list.itemAtIndex(2))
            compare(chosen, 2)
            compare(combo.displayText, "By camera")
        }

        function test_aDisabledButtonLooksDisabled_data() {
            return [{ tag: "primary" }, { tag: "ghost" }, { tag: "quiet" }]
        }
        function test_aDisabledButtonLooksDisabled(data) {
            const button = createTemporaryObject(buttonComponent, root,
                                                 { buttonStyle: data.tag })
            compare(button.opacity, 1)
            button.enabled = false
            compare(button.opacity, 0.4)
            // The pointer does not light it up.
            button.hovering = true
            verify(!button.lit)
        }

        // The kit's tool tip shows over its control in the kit's colours in either appearance,
        // wraps a long help text and stays in the window; the delay holds it back.
        function test_theToolTipIsTheKits_data() {
            return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
        }
        function test_theToolTipIsTheKits(data) {
            Appearance.dark = data.dark
            const button = createTemporaryObject(tippedComponent, root, {})
            const tip = button.tip
            verify(!tip.visible)
            mouseMove(button, 5, 5)
            verify(tip.visible)
            verify(Qt.colorEqual(tip.background.color, Colors.surfaceRaised))
            verify(Qt.colorEqual(tip.contentItem.color, Colors.ink))
            verify(tip.width <= tip.maximumWidth)
            verify(tip.contentItem.lineCount > 1)
            const at = tip.contentItem.mapToItem(root, 0, 0)
            verify(at.x >= 0 && at.y >= 0 && at.x + tip.contentItem.width <= root.width)
            verify(at.y + tip.height <= button.mapToItem(root, 0, 0).y + 1)
            mouseMove(root, 400, 5)
            verify(!tip.visible)
            Appearance.dark = false
        }
        function test_theToolTipWaitsForItsDelay() {
            const button = createTemporaryObject(tippedComponent, root, { tipDelay: 700 })
            mouseMove(button, 5, 5)
            verify(button.hovered)
            verify(!button.tip.visible)
        }

        function test_aGhostButtonStandsOutOnARaisedCard() {
            const button = createTemporaryObject(buttonComponent, root, { buttonStyle: "ghost" })
            verify(Qt.colorEqual(button.background.color, Colors.surfaceRaised))
            verify(button.background.borderWidth > 0)
            verify(!Qt.colorEqual(button.background.borderColor, Colors.surfaceRaised))
            const primary = createTemporaryObject(buttonComponent, root, {})
            compare(primary.background.borderWidth, 0)
        }
    }
}
