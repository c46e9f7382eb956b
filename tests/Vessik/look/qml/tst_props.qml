import QtQuick
import QtTest
import Vessik.Look

Item {
    id: root
    width: 500
    height: 600

    Component { id: cardComponent; CardObject {} }
    Component { id: phoneComponent; PhoneObject {} }

    TestCase {
        name: "CardAndPhone"
        when: windowShown

        function test_cardSizeFollowsScale_data() {
            return [
                { tag: "whole", scale: 1, width: 200, height: 260 },
                { tag: "half", scale: 0.5, width: 100, height: 130 },
            ]
        }
        function test_cardSizeFollowsScale(data) {
            const card = createTemporaryObject(cardComponent, root, { cardScale: data.scale })
            compare(card.implicitWidth, data.width)
            compare(card.implicitHeight, data.height)
        }

        function test_cardUpperCasesModelAndDetails() {
            const card = createTemporaryObject(cardComponent, root, {
                name: "summer", model: "extreme pro", details: "64 gb · 812 files" })
            compare(findChild(card, "model").text, "EXTREME PRO")
            compare(findChild(card, "details").text, "64 GB · 812 FILES")
            compare(card.Accessible.name, "SD card labeled summer")
            compare(createTemporaryObject(cardComponent, root, {}).Accessible.name,
                    "SD card labeled ")
        }

        function test_phoneLabelsAndScreens_data() {
            return [
                { tag: "trust", screen: "trust",
                  label: "Ada, asking whether to trust this computer" },
                { tag: "grid", screen: "grid", label: "Ada" },
                { tag: "locked", screen: "locked", label: "Ada, locked" },
                { tag: "done", screen: "done", label: "Ada, backed up" },
            ]
        }
        function test_phoneLabelsAndScreens(data) {
            const phone = createTemporaryObject(phoneComponent, root, {
                screen: data.screen, name: "Ada" })
            compare(phone.Accessible.name, data.label)
            compare(phone.implicitWidth, 120)
            compare(phone.implicitHeight, 236)
            for (const other of ["trust", "grid", "locked", "done"])
                compare(findChild(phone, other).visible, other === data.screen)
        }

        function test_photoGridRepeatsColours() {
            const phone = createTemporaryObject(phoneComponent, root, { screen: "grid" })
            const grid = findChild(phone, "grid")
            const tiles = Array.from(grid.children).filter(c => c.color !== undefined)
            compare(tiles.length, 12)
            for (let i = 0; i < 4; ++i)
                compare(tiles[i + 8].color, tiles[i].color)
            compare(tiles[4].color, Colors.photoTilesB[0])
        }
    }
}
