import QtQuick
import Vessik.Look

Item {
    property var fixture: ({})
    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight
    StyledButton {
        id: button
        buttonStyle: fixture.style !== undefined ? fixture.style : "primary"
        small: fixture.small === true
        text: fixture.text !== undefined ? fixture.text : "Back up"
        hovering: fixture.hover === true
        down: fixture.pressed === true
    }
}
