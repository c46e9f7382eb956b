import QtQuick

// A thumbnail filling its frame, cropped: the picture Thumbnails keeps, drawn with the view's
// first frame, else the one it makes, once made. `shown` says whether there is a picture.
Item {
    id: thumbnail
    property string source  // "image://vessik-thumbnails/…"; "" for none
    readonly property bool shown: kept.shown || made.shown

    Image {
        id: kept
        readonly property bool shown: status === Image.Ready && sourceSize.width > 1
        anchors.fill: parent
        asynchronous: false
        cache: false
        fillMode: Image.PreserveAspectCrop
        source: thumbnail.source === "" ? ""
              : thumbnail.source.replace("image://vessik-thumbnails/",
                                         "image://vessik-thumbnail-cache/")
    }
    Image {
        id: made
        readonly property bool shown: status === Image.Ready && sourceSize.width > 1
        anchors.fill: parent
        asynchronous: true
        cache: false
        fillMode: Image.PreserveAspectCrop
        source: thumbnail.source !== "" && kept.status === Image.Ready && !kept.shown
                ? thumbnail.source : ""
    }
}
