import QtQuick
import Vessik.Look

// What the scan found: tiles, cameras, what is left alone and why, files without a date.
Column {
    id: found
    property var findings: ({})
    spacing: 16

    Row {
        width: parent.width
        spacing: 8
        Repeater {
            id: tiles
            model: found.findings.tiles || []
            StatTile {
                width: (found.width - 8 * (tiles.count - 1)) / Math.max(1, tiles.count)
                height: implicitHeight
                value: modelData.title
                caption: modelData.detail
            }
        }
    }
    Column {
        width: parent.width
        spacing: 6
        visible: (found.findings.cameras || []).length > 0
        SectionHeading { heading: "Cameras" }
        Column {
            width: parent.width
            Repeater {
                model: found.findings.cameras || []
                FindingRow { finding: modelData }
            }
        }
    }
    Column {
        width: parent.width
        spacing: 6
        SectionHeading { heading: "Won't be tidied" }
        Column {
            width: parent.width
            Repeater {
                model: found.findings.skipped || []
                FindingRow { finding: modelData }
            }
        }
        Text {
            visible: (found.findings.skipped || []).length === 0
            text: "Nothing. Every file gets a place."
            font: Type.caption
            color: Colors.inkDim
        }
    }
    Column {
        width: parent.width
        spacing: 6
        visible: !!found.findings.undated
        SectionHeading { heading: "Needs a home" }
        FindingRow { finding: found.findings.undated || ({}) }
    }
}
