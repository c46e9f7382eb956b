import QtQuick
import Vessik.Look

Item {
    property var fixture: ({})
    implicitWidth: picker.implicitWidth
    implicitHeight: picker.implicitHeight
    VessikSegmented {
        id: picker
        options: fixture.options !== undefined ? fixture.options : ["Calm", "Hype", "Facts"]
        selection: fixture.selection !== undefined ? fixture.selection : options[0]
        isDisabled: function (option) {
            return fixture.disabled !== undefined && fixture.disabled.indexOf(option) >= 0
        }
        compact: fixture.compact === true
    }
}
