import QtQuick
import Vessik.Look
import QtQuick.Templates as T

// A hairline between groups of a VessikMenu.
T.MenuSeparator {
    padding: 0
    topPadding: 4
    bottomPadding: 4
    implicitWidth: 180
    implicitHeight: 9
    contentItem: Rectangle {
        implicitHeight: 1
        color: Colors.hairline
    }
}
