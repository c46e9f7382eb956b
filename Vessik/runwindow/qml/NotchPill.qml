import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Vessik.Look
import Vessik.RunWindow

// The black pill that hangs from the top of the screen while the app is in the background: the
// run's notch state as a badge, two lines, a trailing mark and a close button. A fresh verdict
// stamp makes it tall for 4 seconds. Always drawn dark, whatever the appearance.
Item {
    id: pill
    property var run: null
    property real topInset: 0
    property var look: Mascot.firstRunLook
    property bool tall: false
    // Until when a stamp keeps the pill tall, on the kit's clock.
    property real tallUntil: -1
    signal open()

    readonly property var notch: run && run.notchState ? run.notchState : null
    readonly property var closedStep: run ? run.notchClosedStep : null
    readonly property var shown: notch && !(closedStep !== undefined && closedStep !== null
                                            && closedStep === notch.stepKey) ? notch : null
    readonly property string kind: shown ? shown.kind : ""
    readonly property string identity: kind === "stamp" ? shown.stepKey : "other"
    readonly property bool clearStamp: kind === "stamp"
                                       && (shown.verdict === "clearCard"
                                           || shown.verdict === "clearPhone")
    readonly property real fraction: kind === "carrying" ? shown.fraction : 0
    readonly property string percentText: Math.round(fraction * 100) + " percent"

    readonly property color ink: Colors.dark("ink")
    readonly property color inkDim: Colors.dark("inkDim")
    readonly property color warn: Colors.dark("warnAmber")
    readonly property color verdictColor: {
        if (kind !== "stamp")
            return warn
        if (clearStamp)
            return Colors.dark("okGreen")
        return shown.verdict === "partial" || shown.verdict === "partialPhone"
               ? warn : Colors.dark("badRed")
    }

    visible: shown !== null
    implicitWidth: tall ? 380 : (kind === "waiting" ? 330 : 300)
    implicitHeight: topInset + (tall ? 92 : 52)
    width: sizeW.value
    height: sizeH.value

    EasedNumber { id: sizeW; motion: "settle"; target: pill.implicitWidth }
    EasedNumber { id: sizeH; motion: "settle"; target: pill.implicitHeight }
    EasedNumber { id: corner; motion: "settle"; target: pill.tall ? 26 : 22 }

    function expand() {
        if (kind !== "stamp") {
            tall = false
            tallUntil = -1
            return
        }
        tallUntil = Clock.now + 4
        tall = true
    }
    onIdentityChanged: expand()
    Component.onCompleted: expand()
    // The clock is watched only while the pill is tall.
    Connections {
        target: pill.tall ? Clock : null
        function onNowChanged() {
            if (Clock.now >= pill.tallUntil)
                pill.tall = false
        }
    }

    Accessible.role: Accessible.Button
    Accessible.name: {
        if (!shown)
            return ""
        const parts = [shown.title, shown.detail]
        if (kind === "carrying")
            parts.push(percentText)
        else if (kind === "waiting" && shown.trailing)
            parts.push(shown.trailing)
        else if (kind === "stamp" && tall)
            parts.push(shown.stampText)
        return parts.join(", ")
    }
    Accessible.description: "Opens Vessik"
    Accessible.onPressAction: pill.open()

    // Black, square on top, rounded below.
    Shape {
        anchors.fill: parent
        ShapePath {
            fillColor: "black"
            strokeWidth: -1
            startX: 0
            startY: 0
            PathLine { x: pill.width; y: 0 }
            PathLine { x: pill.width; y: pill.height - corner.value }
            PathArc {
                x: pill.width - corner.value
                y: pill.height
                radiusX: corner.value
                radiusY: corner.value
            }
            PathLine { x: corner.value; y: pill.height }
            PathArc {
                x: 0
                y: pill.height - corner.value
                radiusX: corner.value
                radiusY: corner.value
            }
            PathLine { x: 0; y: 0 }
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: pill.open()
    }

    RowLayout {
        id: row
        x: 16
        width: pill.width - 32
        y: pill.tall ? pill.topInset + 18 : pill.topInset + (pill.height - pill.topInset - height) / 2
        spacing: 8

        // The badge.
        Item {
            Layout.preferredWidth: pill.kind === "stamp" && pill.tall ? 150 : 26
            Layout.preferredHeight: pill.kind === "stamp" && pill.tall ? stampBox.height + 12 : 26
            Layout.alignment: Qt.AlignVCenter
            Accessible.ignored: true

            Item {
                id: stampBox
                visible: pill.kind === "stamp" && pill.tall
                anchors.centerIn: parent
                width: stampText.implicitWidth + 16
                height: stampText.implicitHeight + 12
                rotation: -8
                Text {
                    id: stampText
                    anchors.centerIn: parent
                    text: pill.kind === "stamp" ? pill.shown.stampText : ""
                    textFormat: Text.PlainText
                    font: Type.font("JetBrainsMono-Regular", 12, 0.5, Font.Black)
                    color: pill.verdictColor
                    Accessible.ignored: true
                }
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 1.25
                    radius: 4
                    color: "transparent"
                    border.width: 2.5
                    border.color: pill.verdictColor
                }
            }
            Symbol {
                visible: pill.kind === "stamp" && !pill.tall
                anchors.fill: parent
                name: pill.clearStamp ? "checkmark.seal.fill" : "xmark.octagon.fill"
                size: 18
                color: pill.verdictColor
            }
            Rectangle {
                visible: pill.kind === "needsYou" || pill.kind === "waiting"
                anchors.fill: parent
                radius: 13
                color: Qt.rgba(pill.warn.r, pill.warn.g, pill.warn.b, 0.16)
                Text {
                    anchors.centerIn: parent
                    text: "!"
                    font.pixelSize: 14
                    font.weight: Font.Black
                    color: pill.warn
                    Accessible.ignored: true
                }
            }
            NotchFigure {
                visible: pill.kind === "carrying" || pill.kind === "hello"
                anchors.fill: parent
                look: pill.look
            }
        }

        // The two lines.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 1
            Text {
                Layout.fillWidth: true
                text: pill.shown ? pill.shown.title : ""
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: pill.ink
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            Text {
                Layout.fillWidth: true
                text: pill.shown ? pill.shown.detail : ""
                font.pixelSize: 12
                color: pill.inkDim
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
        }

        // The trailing mark.
        Item {
            id: trailing
            readonly property bool ring: pill.kind === "carrying"
            readonly property bool dots: pill.kind === "hello"
            readonly property bool waitText: pill.kind === "waiting" && !!pill.shown.trailing
            readonly property bool bell: pill.clearStamp && pill.tall
            visible: ring || dots || waitText || bell
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: ring ? 30 : dots ? 26 : waitText ? trailingText.implicitWidth
                                  : bell ? 30 : 0
            Layout.preferredHeight: ring ? 30 : dots ? 6 : waitText ? trailingText.implicitHeight
                                   : bell ? 40 : 0
            Accessible.ignored: true

            Shape {
                visible: trailing.ring
                anchors.fill: parent
                ShapePath {
                    strokeColor: Qt.rgba(1, 1, 1, 0.14)
                    strokeWidth: 4
                    fillColor: "transparent"
                    PathAngleArc {
                        centerX: 15; centerY: 15; radiusX: 13; radiusY: 13
                        startAngle: 0; sweepAngle: 360
                    }
                }
                ShapePath {
                    strokeColor: Colors.brass
                    strokeWidth: 4
                    capStyle: ShapePath.RoundCap
                    fillColor: "transparent"
                    PathAngleArc {
                        centerX: 15; centerY: 15; radiusX: 13; radiusY: 13
                        startAngle: -90; sweepAngle: 360 * pill.fraction
                    }
                }
            }
            Row {
                visible: trailing.dots
                anchors.centerIn: parent
                spacing: 4
                Repeater {
                    model: 3
                    Rectangle {
                        width: 6
                        height: 6
                        radius: 3
                        color: Colors.brass
                        opacity: 1 - 0.35 * index
                    }
                }
            }
            Text {
                id: trailingText
                visible: trailing.waitText
                anchors.centerIn: parent
                text: pill.kind === "waiting" && pill.shown.trailing ? pill.shown.trailing : ""
                textFormat: Text.PlainText
                font: Type.font("JetBrainsMono-Regular", 11)
                color: pill.warn
            }
            Column {
                visible: trailing.bell
                anchors.centerIn: parent
                spacing: 2
                BellIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 26
                    height: 22
                    dome: Colors.brass
                    base: Colors.brassDark
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "ding"
                    font: Type.font("InstrumentSerif-Italic", 14)
                    color: Colors.brass
                }
            }
        }

        // The close button.
        Item {
            id: close
            objectName: "closeButton"
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
            Layout.alignment: Qt.AlignVCenter
            Accessible.role: Accessible.Button
            Accessible.name: "Close"
            Accessible.onPressAction: close.hide()
            VessikToolTip {
                visible: closeArea.containsMouse
                delay: 600
                text: "Hide until something new happens"
            }

            function hide() {
                const current = pill.run ? pill.run.notchState : null
                pill.run.notchClosedStep = current ? current.stepKey : null
            }
            Rectangle {
                anchors.fill: parent
                radius: 9
                color: Qt.rgba(1, 1, 1, 0.08)
            }
            Symbol {
                anchors.fill: parent
                name: "xmark"
                size: 9
                weight: Font.Bold
                color: pill.inkDim
            }
            MouseArea {
                id: closeArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: close.hide()
            }
        }
    }
}
