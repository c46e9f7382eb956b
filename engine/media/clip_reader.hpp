#pragma once
// Reading a clip's container with FFmpeg (libavformat): running time, picture size as shown,
// sound, the container's creation time, and frames grabbed by seeking to the nearest keyframe.
// Nothing here throws.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/media/image.hpp"

namespace vessik::media {

struct ClipInfo {
  double seconds = 0;  // the container's duration; finite
  bool hasVideo = false;
  std::optional<int> width;  // first video track's display size, rotation applied
  std::optional<int> height;
  int audioTracks = 0;
  std::optional<std::string> creationTime;  // the container's "creation_time" tag, as written
};

/// nullopt when the file cannot be opened as a media container or has no finite duration.
std::optional<ClipInfo> readClipInfo(const std::filesystem::path& file);

/// Grabs upright frames of a clip's first video track, scaled to fit maxSide x maxSide. Each grab
/// seeks to the keyframe at or before the time asked and decodes the first frame from there, so a
/// grab costs one keyframe's decoding however long the clip. One grabber per thread.
class FrameGrabber {
 public:
  FrameGrabber(const std::filesystem::path& file, int maxSide);
  ~FrameGrabber();
  FrameGrabber(const FrameGrabber&) = delete;
  FrameGrabber& operator=(const FrameGrabber&) = delete;

  /// False when the clip has no decodable video track.
  bool ready() const;
  /// The frame near seconds; nullopt when it cannot be decoded.
  std::optional<Image> grab(double seconds);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vessik::media
