import QtQuick
import Vessik.Look

// The desk bell alone on the page, 48 × 42 unless the fixture sizes it; dome and base are
// colours ("#RRGGBB" or a palette name).
Item {
    property var fixture: ({})
    function colour(value, fallback) {
        if (value === undefined) return Colors.named(fallback)
        return String(value).startsWith("#") ? value : Colors.named(value)
    }
    implicitWidth: fixture.width !== undefined ? fixture.width : 48
    implicitHeight: fixture.height !== undefined ? fixture.height : 42
    BellIcon {
        anchors.fill: parent
        dome: colour(fixture.dome, "brass")
        base: colour(fixture.base, "brassDark")
    }
}
