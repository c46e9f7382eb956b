import QtQuick
import Vessik.Look

StyledButton {
    buttonStyle: "primary"
}
