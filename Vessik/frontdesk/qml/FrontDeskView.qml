import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vessik.Look
import Vessik.Mirror
import Vessik.FrontDesk

// The front desk: the header with History and Settings, the desk figure, the desk's two lines,
// the guest panel and the folder panel. Each time it is shown it hands the desk its check-in,
// starts the desk, reads the iPhone and installs the folder tools' handlers (screen.appear).
// It keeps only its own flags; the models and the screen's actions do the rest.
Item {
    id: view
    objectName: "frontDesk"
    property var desk
    property var run
    property var screen
    property var sorter: null
    property var tidier: null
    property bool drawsScrollContent: false

    // The screen's own flags; they start over whenever the screen is made anew.
    property bool showHistory: false
    property bool showMirror: false
    // The folder sort sheet is wanted up; the window that holds the screen presents the sheet and
    // calls closeFolderSort when it goes.
    property bool showFolderSort: false
    property bool dropTargeted: false
    property var looked: null
    property bool looking: false

    readonly property bool someoneWaiting: DeskScreenRules.someoneWaiting(desk.guests, desk.phone)
    readonly property string sorterState: sorter && sorter.stateName ? sorter.stateName : "idle"
    readonly property bool sorterWorking: sorterState === "finding" || sorterState === "looking"
                                          || sorterState === "naming"
    readonly property var look: desk.look && desk.look.hat !== undefined ? Mascot.look(desk.look)
                                                                         : Mascot.firstRunLook

    Component.onCompleted: if (screen) screen.appear()

    Connections {
        target: view.screen
        ignoreUnknownSignals: true
        function onFolderSortShown(shown) { view.showFolderSort = shown }
        function onLookReady(look) {
            view.looked = look
            view.looking = false
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Colors.canvas
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header: the title stays centred while the buttons fit their 200 pt.
        Item {
            objectName: "header"
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                Item { Layout.preferredWidth: 200 }
                Item { Layout.fillWidth: true }
                Text {
                    text: "FRONT DESK"
                    font: Type.font("JetBrainsMono-SemiBold", 10, 1.9)
                    color: Colors.inkDim
                    Accessible.role: Accessible.Heading
                    Accessible.name: "Front desk"
                }
                Item { Layout.fillWidth: true }
                Item {
                    Layout.preferredWidth: 200
                    Layout.fillHeight: true
                    Row {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12
                        QuietButton {
                            id: historyButton
                            objectName: "historyButton"
                            text: "History"
                            onClicked: view.showHistory = !view.showHistory
                        }
                        QuietButton {
                            objectName: "settingsButton"
                            text: "Settings"
                            onClicked: view.screen.openSettings()
                        }
                    }
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Colors.hairline
            }
        }

        // The figure and the right column, centred, at most 1120 wide.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Item {
                id: mainArea
                anchors.fill: parent
                anchors.leftMargin: 40
                anchors.rightMargin: 40
                anchors.bottomMargin: 40
                RowLayout {
                    id: mainRow
                    width: Math.min(mainArea.width, 1120)
                    height: mainArea.height
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 72
                    DeskVessikStage {
                        objectName: "deskStage"
                        Layout.alignment: Qt.AlignVCenter
                        look: view.look
                        asleep: !!view.desk.asleep
                        jumpTrigger: view.desk.jumpTrigger || 0
                        showDesk: true
                        arrivals: view.desk.arrivalsLabel
                        dinging: !!view.desk.dinging
                        bellTrigger: view.desk.bellTrigger || 0
                        bellAction: function () { view.desk.ringBell() }
                    }
                    Item {
                        id: rightColumn
                        objectName: "rightColumn"
                        Layout.preferredWidth: 560
                        Layout.maximumWidth: 560
                        Layout.fillHeight: true
                        // A plain stack when an enclosing view draws the scroll content. The
                        // scroll area reaches over the margin where its bar stands, so the bar
                        // reads as the area's own.
                        Flickable {
                            id: scroller
                            objectName: view.drawsScrollContent ? "deskColumn" : "deskScroll"
                            anchors.left: parent.left
                            anchors.top: parent.top
                            anchors.bottom: parent.bottom
                            width: deskBar.x + deskBar.width
                            clip: true
                            interactive: !view.drawsScrollContent
                            contentWidth: rightColumn.width
                            contentHeight: Math.max(height - topMargin - bottomMargin,
                                                    columnContent.implicitHeight)
                            topMargin: 20
                            bottomMargin: 20
                            boundsBehavior: Flickable.StopAtBounds
                            Accessible.role: view.drawsScrollContent ? Accessible.Grouping
                                                                     : Accessible.Pane
                            Accessible.name: view.drawsScrollContent ? "" : "Front desk"
                            ScrollBar.vertical: deskBar
                            // Made while the screen has a desk, so nothing reads a desk that
                            // is gone.
                            Loader {
                                id: columnContent
                                active: !!view.desk
                                // From the top, so the desk's lines stay put as guests come.
                                width: rightColumn.width
                                sourceComponent: Column {
                                    spacing: 20
                                    Column {
                                        width: parent.width
                                        spacing: 8
                                        // A new line fades in over the quick ease: `changes`
                                        // counts the lines, and the eased count lags it by one
                                        // until the ease is done.
                                        Text {
                                            id: deskLine
                                            objectName: "deskLine"
                                            property int changes: 0
                                            width: parent.width
                                            text: view.desk.line ? view.desk.line : " "
                                            textFormat: Text.PlainText
                                            font: Type.bigTitle
                                            color: Colors.ink
                                            wrapMode: Text.Wrap
                                            opacity: Math.max(0, Math.min(1, 1 - (changes
                                                                          - lineIn.value)))
                                            property bool built: false
                                            Component.onCompleted: built = true
                                            onTextChanged: if (built) changes += 1
                                            EasedNumber {
                                                id: lineIn
                                                motion: "hoverEase"
                                                target: deskLine.changes
                                            }
                                        }
                                        Text {
                                            objectName: "deskSub"
                                            visible: !!view.desk.sub
                                            width: parent.width
                                            text: view.desk.sub || ""
                                            textFormat: Text.PlainText
                                            font: Type.small
                                            color: Colors.inkDim
                                            wrapMode: Text.Wrap
                                        }
                                    }
                                    DeskPanel {
                                        objectName: "guestPanel"
                                        width: parent.width
                                        name: "Guests"
                                        highlighted: view.someoneWaiting
                                        GuestPanel {
                                            width: parent.width
                                            desk: view.desk
                                            screen: view.screen
                                            showMirror: function () { view.showMirror = true }
                                        }
                                    }
                                    DeskPanel {
                                        objectName: "folderPanel"
                                        width: parent.width
                                        name: "Sort or tidy a folder"
                                        highlighted: !view.someoneWaiting && !view.sorterWorking
                                        FolderPanel {
                                            width: parent.width
                                            deskView: view
                                        }
                                    }
                                }
                            }
                        }
                        // Beside the column, in the margin, so it never covers a panel.
                        VessikScrollBar {
                            id: deskBar
                            objectName: "deskScrollBar"
                            x: parent.width + 8
                            height: parent.height
                            orientation: Qt.Vertical
                            policy: view.drawsScrollContent ? ScrollBar.AlwaysOff
                                                            : ScrollBar.AsNeeded
                        }
                    }
                }
            }
        }
    }

    // The history popover under its button; Escape, the button or a click outside closes it. It
    // stays inside the window: when the twelve strips are taller than the room below the button,
    // the popover ends 12 points above the window's edge and the list scrolls, with its bar showing.
    Popup {
        id: history
        objectName: "historyPopup"
        parent: historyButton
        y: historyButton.height + 6
        x: historyButton.width - width
        width: 360
        padding: 16
        // Escape reaches a popup only while it holds the focus.
        focus: true
        // A press on the History button leaves it open, so the button's click can close it.
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
                     | Popup.CloseOnPressOutsideParent
        margins: 12
        // From under the button down to 12 above the screen's edge (the header stays at its top).
        readonly property real room: view.height
                                     - historyButton.mapToItem(view, 0, historyButton.height).y
                                     - 6 - 12
        onClosed: view.showHistory = false
        background: RoundedBox {
            radius: 10
            color: Colors.surfaceRaised
            borderColor: Colors.hairline
            borderWidth: 1
        }
        contentItem: Flickable {
            objectName: "historyScroll"
            implicitWidth: historyList.implicitWidth
            implicitHeight: Math.min(historyList.implicitHeight,
                                     Math.max(120, history.room - history.topPadding
                                                   - history.bottomPadding))
            contentWidth: width
            contentHeight: historyList.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height
            clip: interactive
            ScrollBar.vertical: historyBar
            HistoryList {
                id: historyList
                width: parent.width
                runs: view.desk.runs || []
            }
            // In the popover's padding, beside the strips.
            VessikScrollBar {
                id: historyBar
                objectName: "historyScrollBar"
                parent: history.background
                // Against the strips' right edge, so it reads as the list's bar.
                x: parent.width - history.rightPadding
                y: history.topPadding
                height: parent.height - history.topPadding - history.bottomPadding
                orientation: Qt.Vertical
            }
        }
    }

    // The mirror sheet over the window; hiding it leaves the model working, and the desk keeps
    // or drops it by its stage.
    Popup {
        id: mirrorPopup
        objectName: "mirrorPopup"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 0
        width: 780
        height: 640
        onClosed: {
            view.showMirror = false
            view.desk.mirrorClosed()
        }
        contentItem: Loader {
            active: mirrorPopup.opened && !!view.desk.mirror
            focus: true
            sourceComponent: MirrorSheet {
                model: view.desk.mirror
                focus: true
                close: function () { view.showMirror = false }
            }
        }
    }
    // The popups follow the flags; a popup closed by Escape or a click outside clears its flag. A
    // flag set before the screen is in a window opens its popup once it is.
    readonly property var shownIn: Window.window
    onShownInChanged: {
        if (shownIn && showHistory)
            history.open()
        if (shownIn && showMirror)
            mirrorPopup.open()
    }
    onShowHistoryChanged: {
        if (!showHistory)
            history.close()
        else if (shownIn)
            history.open()
    }
    onShowMirrorChanged: {
        if (desk.mirror)
            desk.mirror.shown = showMirror
        if (!showMirror)
            mirrorPopup.close()
        else if (shownIn)
            mirrorPopup.open()
    }

    function closeFolderSort() {
        showFolderSort = false
        if (screen)
            screen.closeFolderSort()
    }
}
