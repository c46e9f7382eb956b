import QtQuick
import QtTest
import Vessik.Look

Item {
    id: root
    width: 420
    height: 580

    Component { id: figureComponent; VessikFigure { figureWidth: 120 } }
    Component { id: stageComponent; DeskVessikStage {} }

    TestCase {
        name: "Mascot"
        when: windowShown

        function init() {
            Clock.setNow(0)
            ReduceMotion.on = false
            Appearance.dark = false
        }

        function player(item, motion) {
            for (let i = 0; i < item.data.length; ++i) {
                if (item.data[i].motion === motion)
                    return item.data[i]
            }
            return null
        }

        function test_triggerChangesPlayOnlyOnChange() {
            const figure = createTemporaryObject(figureComponent, root, { jumpTrigger: 3 })
            const jump = player(figure, "jump")
            verify(!jump.running)
            figure.jumpTrigger = 4
            verify(jump.running)
            Clock.setNow(0.225)
            compare(jump.values.y, -30)
            Clock.setNow(1)
            verify(!jump.running)
            compare(jump.values.y, 0)
            figure.jumpTrigger = 4
            verify(!jump.running)
            figure.jumpTrigger = 5
            verify(jump.running)
            // A change mid-motion starts it again from its start.
            Clock.setNow(1.1)
            figure.jumpTrigger = 6
            Clock.setNow(1.1 + 0.225)
            compare(jump.values.y, -30)
        }

        function test_loopsFollowTheirFlag() {
            const figure = createTemporaryObject(figureComponent, root, { walking: true })
            const walk = player(figure, "walk")
            Clock.setNow(0.25)
            compare(walk.values.value, 1)
            Clock.setNow(0.75)
            compare(walk.values.value, 1)
            figure.walking = false
            compare(walk.values.value, 0)
            figure.asleep = true
            const breathe = player(figure, "breathe")
            Clock.setNow(0.75 + 1.6)
            compare(breathe.values.value, 2)
        }

        function test_theBreathMovesTheFigureByWholePixels() {
            const figure = createTemporaryObject(figureComponent, root, { asleep: true })
            const breathe = player(figure, "breathe")
            let drawing = null
            for (let i = 0; i < figure.children.length; ++i)
                if (figure.children[i].transform.length > 0)
                    drawing = figure.children[i]
            const shift = drawing.transform[5]  // pop, jump, then the breath
            const seen = []
            for (const t of [0.3, 0.6, 1.0, 1.6, 2.2, 2.9]) {
                Clock.setNow(t)
                compare(shift.y, Math.round(breathe.values.value))
                seen.push(shift.y)
            }
            // It still sinks its two points.
            verify(seen.indexOf(1) >= 0 && seen.indexOf(2) >= 0)
        }

        function test_reduceMotionChangesNothingVisible() {
            ReduceMotion.on = true
            const figure = createTemporaryObject(figureComponent, root)
            const before = grabImage(figure)
            figure.jumpTrigger += 1
            figure.tipTrigger += 1
            figure.popTrigger += 1
            figure.walking = true
            Clock.setNow(0.2)
            verify(before.equals(grabImage(figure)))
            // The salute applies at once.
            figure.saluting = true
            const saluting = grabImage(figure)
            verify(!before.equals(saluting))
            Clock.setNow(2)
            verify(saluting.equals(grabImage(figure)))
        }

        function test_saluteSpringsWithMotion() {
            const figure = createTemporaryObject(figureComponent, root)
            const before = grabImage(figure)
            figure.saluting = true
            verify(before.equals(grabImage(figure)))
            Clock.setNow(0.1)
            const moving = grabImage(figure)
            verify(!before.equals(moving))
            Clock.setNow(3)
            verify(!moving.equals(grabImage(figure)))
        }

        function test_popStartsSmallAndFaint() {
            const figure = createTemporaryObject(figureComponent, root)
            figure.popTrigger += 1
            const pop = player(figure, "pop")
            compare(pop.values.scale, 0.92)
            compare(pop.values.opacity, 0.4)
            Clock.setNow(0.35)
            compare(pop.values.opacity, 1)
        }

        function test_stageUnderReduceMotion() {
            ReduceMotion.on = true
            const stage = createTemporaryObject(stageComponent, root, {
                showDesk: true, asleep: true, dinging: false })
            compare(stage.dingOpacity, 0)
            stage.dinging = true
            compare(stage.dingOpacity, 1)
            verify(!stage.snoozing)
            const before = grabImage(stage)
            stage.bellTrigger += 1
            Clock.setNow(0.2)
            verify(before.equals(grabImage(stage)))
        }

        function test_dingFloatsOnARing() {
            const stage = createTemporaryObject(stageComponent, root, { showDesk: true })
            compare(stage.dingOpacity, 0)
            stage.bellTrigger += 1
            Clock.setNow(0.32)
            compare(stage.dingOpacity, 1)
            Clock.setNow(2)
            compare(stage.dingOpacity, 0)
        }

        function test_secondSnoozeLetterWaits() {
            const stage = createTemporaryObject(stageComponent, root, { asleep: true })
            verify(stage.snoozing)
            const letters = stage.snoozeLetters()
            compare(letters.length, 2)
            Clock.setNow(0.5)
            verify(letters[0].visibleOpacity > 0)
            compare(letters[1].visibleOpacity, 0)
            Clock.setNow(0.89)
            compare(letters[1].visibleOpacity, 0)
            Clock.setNow(0.9 + 0.39)
            verify(letters[1].visibleOpacity > 0)
            stage.asleep = false
            verify(!stage.snoozing)
        }

        function test_bellButtonOnlyWithAnAction() {
            let rung = 0
            const stage = createTemporaryObject(stageComponent, root, {
                showDesk: true, bellAction: function () { rung += 1 } })
            mouseClick(stage, 316, 345)
            compare(rung, 1)
            stage.bellAction = undefined
            mouseClick(stage, 316, 345)
            compare(rung, 1)
        }
    }
}
