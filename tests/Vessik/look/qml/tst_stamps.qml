import QtQuick
import QtTest
import Vessik.Look

Item {
    id: root
    width: 500
    height: 400

    Component { id: stampComponent; VerdictStamp {} }
    Component { id: ticketComponent; ClaimTicket { width: 300 } }

    TestCase {
        name: "Stamps"
        when: windowShown

        function init() {
            Clock.setNow(0)
            ReduceMotion.on = false
        }

        function face(stamp) {
            return stamp.children[0]
        }

        function test_landsWithASpring() {
            const stamp = createTemporaryObject(stampComponent, root, { verdict: "notSafe" })
            compare(face(stamp).opacity, 0)
            compare(face(stamp).scale, 2.6)
            Clock.setNow(3)
            compare(face(stamp).opacity, 1)
            fuzzyCompare(face(stamp).scale, 1, 1e-6)
        }

        function test_reduceMotionLandsAtOnce() {
            ReduceMotion.on = true
            const stamp = createTemporaryObject(stampComponent, root, { verdict: "clearPhone" })
            compare(face(stamp).opacity, 1)
            compare(face(stamp).scale, 1)
        }

        function test_onlyClearVerdictsTap() {
            const before = Haptics.taps
            createTemporaryObject(stampComponent, root, { verdict: "partial" })
            createTemporaryObject(stampComponent, root, { verdict: "notSafePhone" })
            compare(Haptics.taps, before)
            createTemporaryObject(stampComponent, root, { verdict: "clearCard", copies: 2 })
            compare(Haptics.taps, before + 1)
            ReduceMotion.on = true
            createTemporaryObject(stampComponent, root, { verdict: "clearPhone", copies: 1 })
            compare(Haptics.taps, before + 2)
        }

        function test_readsAsWordAndSubLine() {
            const stamp = createTemporaryObject(stampComponent, root, {
                verdict: "clearCard", copies: 1 })
            compare(stamp.Accessible.name, "CLEAR TO FORMAT, IN YOUR CAMERA \u00B7 1 COPY")
        }

        function test_ticketWithoutRows() {
            const ticket = createTemporaryObject(ticketComponent, root, { count: 12, rows: [] })
            compare(ticket.bigLine, "12 clips")
            const labelled = createTemporaryObject(ticketComponent, root, {
                count: 12, label: "Done", rows: [] })
            compare(labelled.bigLine, "Done")
            verify(labelled.implicitHeight < createTemporaryObject(ticketComponent, root, {
                count: 1, rows: [["a", "b"]] }).implicitHeight)
        }

        function test_ticketValuesEndAtTheColumnsTrailingEdge() {
            const ticket = createTemporaryObject(ticketComponent, root, {
                count: 3, rows: [["COPIES", "2"], ["FILES", "1,234 photos"], ["TO", "T7"]] })
            const grid = findChild(ticket, "ticketRows")
            verify(grid)
            let keys = [], values = []
            for (let i = 0; i < grid.children.length; ++i) {
                const item = grid.children[i]
                if (item.objectName === "ticketKey") keys.push(item)
                if (item.objectName === "ticketValue") values.push(item)
            }
            compare(values.length, 3)
            for (const key of keys) compare(key.x, keys[0].x)
            const end = values[1].x + values[1].width
            for (const value of values) fuzzyCompare(value.x + value.width, end, 0.5)
            verify(values[0].x > values[1].x + 10)
        }
    }
}
