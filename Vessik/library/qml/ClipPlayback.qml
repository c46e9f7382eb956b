import QtQuick
import QtMultimedia
import Vessik.Library

// A clip played once it can play; until then, or when it cannot, the preview shows its frame.
// Where Qt Quick draws in software, VideoOutput shows nothing: ClipFrames draws the frames.
Item {
    id: playback
    property string file
    readonly property bool drawsFrames: GraphicsInfo.api === GraphicsInfo.Software
    readonly property bool playing: player.playbackState === MediaPlayer.PlayingState
                                    && player.error === MediaPlayer.NoError
                                    && player.hasVideo

    MediaPlayer {
        id: player
        source: playback.file !== "" ? "file://" + playback.file.split("/").map(encodeURIComponent).join("/") : ""
        videoOutput: playback.drawsFrames ? frames.videoSink : output
        audioOutput: AudioOutput {}
        onSourceChanged: if (player.source.toString() !== "") play()
    }
    VideoOutput {
        id: output
        anchors.fill: parent
        visible: playback.playing && !playback.drawsFrames
    }
    ClipFrames {
        id: frames
        anchors.fill: parent
        visible: playback.playing && playback.drawsFrames
    }
}
