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

        function test_cardHandsItsLinesToThePainter() {
            const card = createTemporaryObject(cardComponent, root, {
                name: "summer", model: "extreme pro", details: "64 gb · 812 files" })
            const face = findChild(card, "face")
            compare([face.name, face.model, face.details],
                    ["summer", "extreme pro", "64 gb · 812 files"])
            compare(face.scale, 1)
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
            const face = findChild(phone, "face")
            compare(face.screen, data.screen)
            compare(face.dark, Appearance.dark)
        }
    }
}
