import QtQuick
import QtMultimedia

// A clip played once it can play; until then, or when it cannot, the preview shows its frame.
Item {
    id: playback
    property string file
    readonly property bool playing: player.playbackState === MediaPlayer.PlayingState
                                    && player.error === MediaPlayer.NoError
                                    && player.hasVideo

    MediaPlayer {
        id: player
        source: playback.file !== "" ? "file://" + playback.file.split("/").map(encodeURIComponent).join("/") : ""
        videoOutput: output
        audioOutput: AudioOutput {}
        onSourceChanged: if (source.toString() !== "") play()
    }
    VideoOutput {
        id: output
        anchors.fill: parent
        visible: playback.playing
    }
}
