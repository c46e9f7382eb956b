#pragma once
// The share clips' pipeline on FFmpeg, in three steps: frames given as a function of time become
// an H.264 QuickTime movie, a float sound buffer becomes a CAF file, and the movie's picture with
// the file's sound become one MPEG-4 file. Every step throws ShareVideo::Failed when it cannot go
// on and leaves its files behind for the caller to remove. Nothing here writes a log line.

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vessik::media {

/// One picture: BGRA bytes with premultiplied alpha (a little-endian ARGB32 premultiplied image),
/// `bytesPerRow` apart. `owner` keeps `pixels` alive for as long as the frame is held. A frame
/// without pixels, or whose rows are shorter than its width, is one that could not be drawn.
struct ShareFrame {
  int width = 0;
  int height = 0;
  std::ptrdiff_t bytesPerRow = 0;
  const std::uint8_t* pixels = nullptr;
  std::shared_ptr<const void> owner;
};

/// Interleaved float samples at `rate`, `channels` per frame.
struct ShareSound {
  int rate = 44100;
  int channels = 1;
  std::vector<float> samples;
};

struct ShareVideo {
  ShareVideo() = delete;

  /// A step that cannot go on. `what` names it: "start", "frame <i>", "finish", "tracks",
  /// "export", or FFmpeg's own description of its error.
  struct Failed {
    std::string what;
  };
  /// The caller's cancel flag was raised; the step stopped between frames or packets.
  struct Cancelled {};

  static constexpr int framesPerSecond = 30;

  /// ⌊seconds × 30⌋; 0 for a duration that is negative, NaN or infinite (or over a day).
  static std::int64_t frameCount(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0 || seconds > 86400) return 0;
    return static_cast<std::int64_t>(std::floor(seconds * framesPerSecond));
  }

  /// Given the frame's index and its time (index / 30 s), the picture to show. It may throw: the
  /// frame then fails as one that could not be drawn.
  using FrameSource = std::function<ShareFrame(std::int64_t index, double seconds)>;

  /// Writes frameCount(seconds) frames to `file` (a QuickTime movie; any old file is replaced):
  /// H.264 by `encoder`, ⌊width⌋ × ⌊height⌋ in yuv420p, BT.709 limited range, 30 frames a
  /// second, frame i at i/30 s; libx264 without look-ahead or B-frames, so that it holds a few
  /// frames, not dozens. A picture of another size is scaled to fill the frame. Throws
  /// Failed "start" when the encoder is missing or the sizes unusable, "frame <i>" for a frame
  /// that cannot be drawn or converted, "finish" when the movie cannot be finished, and
  /// Cancelled once `cancel` is seen raised.
  static void writeFrames(const std::filesystem::path& file, double width, double height,
                          double seconds, const FrameSource& frame,
                          const std::atomic<bool>* cancel = nullptr,
                          std::string_view encoder = "libx264");

  /// Writes the sound as 32-bit float PCM in a CAF file at its own rate and channels. Throws
  /// Failed for a sound without samples, rate or channels, or when the file cannot be written.
  static void writeSound(const ShareSound& sound, const std::filesystem::path& file);

  /// Writes `output` (MPEG-4, "+faststart") from the first video stream of `movie`, copied, and
  /// the first audio stream of `sound`, encoded AAC-LC; both cut at `seconds` taken at a time
  /// scale of 600. Throws Failed "tracks" before anything is written when either stream is
  /// missing, "export" when the file's header or trailer cannot be written, Cancelled once
  /// `cancel` is seen raised.
  static void combine(const std::filesystem::path& movie, const std::filesystem::path& sound,
                      const std::filesystem::path& output, double seconds,
                      const std::atomic<bool>* cancel = nullptr);
};

}  // namespace vessik::media
