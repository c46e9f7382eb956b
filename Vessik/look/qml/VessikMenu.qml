import QtQuick
import Vessik.Look
import QtQuick.Templates as T

// The kit's drop-down menu: the popover's rounded surface with a hairline, holding
// VessikMenuItem rows. Used where a view needs a Menu it can fill with a Repeater.
T.Menu {
    id: menu
    padding: 6
    margins: 8
    overlap: 0
    implicitWidth: Math.max(200, contentWidth + leftPadding + rightPadding)
    implicitHeight: contentHeight + topPadding + bottomPadding
    delegate: VessikMenuItem {}

    contentItem: ListView {
        implicitHeight: contentHeight
        implicitWidth: {
            let widest = 0
            for (let i = 0; i < count; ++i) {
                const item = menu.itemAt(i)
                if (item)
                    widest = Math.max(widest, item.implicitWidth)
            }
            return widest
        }
        model: menu.contentModel
        interactive: Window.window ? contentHeight + menu.topPadding + menu.bottomPadding
                                     > Window.window.height : false
        clip: interactive
        currentIndex: menu.currentIndex
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: VessikScrollBar {}
    }

    background: RoundedBox {
        implicitWidth: 200
        radius: 10
        color: Colors.surface
        borderColor: Colors.hairline
        borderWidth: 1
    }
}
