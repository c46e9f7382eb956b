import QtQuick
import QtQuick.Controls
import Vessik.Look

// Its content in a scroll view along axis with indicators, or, when plain, laid out whole
// without scrolling, at the top leading corner and clipped to the frame. Children size
// themselves against parent.width (vertical axis) or parent.height (horizontal axis).
Flickable {
    id: view
    property int axis: Qt.Vertical
    property bool plain: false
    default property alias content: holder.data
    readonly property bool vertical: axis === Qt.Vertical

    clip: true
    interactive: !plain
    // Drawn plain, what does not fit is cut at the frame by design: no bar says there is more.
    LayoutCheck.mayOverflow: plain
    flickableDirection: vertical ? Flickable.VerticalFlick : Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    contentWidth: vertical ? width : holder.childrenRect.width
    contentHeight: vertical ? holder.childrenRect.height : height
    onPlainChanged: if (plain) { contentX = 0; contentY = 0 }

    Item {
        id: holder
        width: view.vertical ? view.width : childrenRect.width
        height: view.vertical ? childrenRect.height : view.height
    }
    ScrollBar.vertical: VessikScrollBar {
        policy: view.plain || !view.vertical ? ScrollBar.AlwaysOff : ScrollBar.AsNeeded
    }
    ScrollBar.horizontal: VessikScrollBar {
        policy: view.plain || view.vertical ? ScrollBar.AlwaysOff : ScrollBar.AsNeeded
    }
}
