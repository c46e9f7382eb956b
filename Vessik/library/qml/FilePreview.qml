import QtQuick
import QtQuick.Window
import Vessik.Look
import Vessik.Library

// The preview of one file of a sorted folder, a window of its own bound to the model's preview:
// a photo fitted to the window, a clip played (its first frame when it cannot play). Left and
// Right step through the files the view lists; Space or Escape, or closing the window, ends it.
Window {
    id: preview
    property var model
    readonly property bool ready: model !== null && model !== undefined
    readonly property string file: ready ? model.previewFile : ""
    readonly property string fileName: file.substring(file.lastIndexOf("/") + 1)
    readonly property bool clip: ready && model.isClipFile(file)

    objectName: "filePreview"
    title: fileName
    width: 960
    height: 640
    minimumWidth: 320
    minimumHeight: 200
    color: "black"
    visible: file !== ""
    onVisibleChanged: if (visible) { requestActivate(); keys.forceActiveFocus() }
    onClosing: if (ready) model.previewFile = ""

    // Ctrl+W closes the window as its close button does.
    Shortcut {
        sequence: "Ctrl+W"
        onActivated: preview.close()
    }

    function idOf(path) {
        // base64url of the path's UTF-8 bytes.
        return Qt.btoa(unescape(encodeURIComponent(path))).replace(/\+/g, "-").replace(/\//g, "_")
                 .replace(/=+$/, "")
    }

    Item {
        id: keys
        anchors.fill: parent
        focus: true
        Keys.onPressed: (event) => {
            if (!preview.ready)
                return
            if (event.key === Qt.Key_Left || event.key === Qt.Key_Right) {
                preview.model.stepPreview(event.key === Qt.Key_Left ? -1 : 1)
            } else if (event.key === Qt.Key_Space || event.key === Qt.Key_Escape) {
                preview.model.previewFile = ""
            } else {
                event.accepted = false
                return
            }
            event.accepted = true
        }

        Image {
            id: picture
            objectName: "previewPicture"
            anchors.fill: parent
            visible: !player.playing
            asynchronous: true
            cache: false
            fillMode: Image.PreserveAspectFit
            sourceSize: Qt.size(Math.max(1, preview.width * Screen.devicePixelRatio),
                                Math.max(1, preview.height * Screen.devicePixelRatio))
            source: preview.file !== "" ? "image://vessik-preview/" + preview.idOf(preview.file) : ""
        }
        Loader {
            id: player
            readonly property bool playing: status === Loader.Ready && !!item && item.playing
            anchors.fill: parent
            // Only where a decoder is installed: without one, making a player fails hard.
            active: preview.visible && preview.clip && ClipSupport.available
            source: Qt.resolvedUrl("ClipPlayback.qml")
            onLoaded: item.file = Qt.binding(() => preview.file)
        }
        Text {
            anchors.centerIn: parent
            visible: picture.status !== Image.Loading && picture.status !== Image.Ready
                     && !player.playing
            text: preview.fileName
            textFormat: Text.PlainText
            font: Type.font("system", 15)
            color: Colors.inkOnDark
        }
    }
}
