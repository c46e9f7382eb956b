import QtQuick
import Vessik.Look
import Vessik.FrontDesk

// A plugged drive that is not a copy yet, with the buttons that put it in a copy's place or add
// it as the next copy. The buttons stand beside the name while the name keeps room to be read;
// otherwise they wrap onto lines of their own under it, so none runs past the panel's edge.
Item {
    id: row
    property var drive: ({})
    property var add: function () {}
    property var replace: function (entry) {}
    // The narrowest the name may get before the buttons go under it.
    readonly property real minimumTextWidth: 180
    readonly property real textNeeds: Math.min(minimumTextWidth, Math.max(nameMetrics.advanceWidth,
                                                                         detailMetrics.advanceWidth))
    readonly property real buttonsWidth: {
        let sum = 0
        let shown = 0
        for (let i = 0; i < buttons.children.length; ++i) {
            const b = buttons.children[i]
            if (b.visible && b.implicitWidth > 0) {
                sum += b.implicitWidth
                shown += 1
            }
        }
        return sum + Math.max(0, shown - 1) * buttons.spacing
    }
    readonly property bool beside: buttonsWidth === 0
                                   || width - texts.x - 12 - buttonsWidth >= textNeeds
    implicitHeight: beside ? Math.max(texts.implicitHeight, buttons.height)
                           : texts.implicitHeight + 8 + buttons.height
    Accessible.role: Accessible.Grouping
    Accessible.name: drive.name || ""

    TextMetrics { id: nameMetrics; font: Type.smallStrong; text: row.drive.name || "" }
    TextMetrics { id: detailMetrics; font: Type.caption; text: detail.text }

    Symbol {
        objectName: "driveSymbol"
        y: (texts.implicitHeight - height) / 2
        width: 15
        height: 15
        name: "externaldrive"
        size: 15
        color: Colors.inkDim
        Accessible.ignored: true
    }
    Column {
        id: texts
        x: 15 + 12
        y: row.beside ? (row.implicitHeight - implicitHeight) / 2 : 0
        width: Math.max(0, (row.beside ? row.width - row.buttonsWidth - (row.buttonsWidth > 0 ? 12 : 0)
                                       : row.width) - x)
        spacing: 2
        Text {
            objectName: "driveName"
            width: parent.width
            text: row.drive.name || ""
            textFormat: Text.PlainText
            font: Type.smallStrong
            color: Colors.ink
            // A long name wraps: it is the row's subject and is read whole.
            wrapMode: Text.Wrap
        }
        Text {
            id: detail
            objectName: "driveDetail"
            width: parent.width
            text: DeskScreenRules.spareDriveDetail(row.drive)
            textFormat: Text.PlainText
            font: Type.caption
            color: Colors.inkDim
            wrapMode: Text.Wrap
        }
    }
    Flow {
        id: buttons
        objectName: "spareButtons"
        x: row.beside ? row.width - width : texts.x
        y: row.beside ? (row.implicitHeight - height) / 2 : texts.implicitHeight + 8
        width: row.beside ? row.buttonsWidth : Math.max(0, row.width - texts.x)
        spacing: 12
        Repeater {
            model: row.drive.replaces || []
            GhostButton {
                required property var modelData
                objectName: "useInstead"
                width: Math.min(implicitWidth, row.width - texts.x)
                small: true
                text: "Use instead of " + modelData.name
                // A long drive's name shortens to keep the button inside the panel.
                LayoutCheck.mayOverflow: true
                onClicked: row.replace(modelData)
            }
        }
        GhostButton {
            objectName: "addAsCopy"
            width: Math.min(implicitWidth, row.width - texts.x)
            visible: !!row.drive.canAdd
            small: true
            text: "Add as Copy 2"
            onClicked: row.add()
        }
    }
}
