#pragma once
// One share clip made off the caller's thread, in the clip's order: old files removed, the frames
// painted on one thread and encoded on another through a queue of a few frames, the sound
// written, both combined, the intermediates removed whatever happened. Cancelling stops it
// between frames and packets and removes the clip's files too.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/media/share_video.hpp"

namespace vessik::media {

/// A clip's three files: base + "-frames.mov", "-sound.caf" and ".mp4" in folder.
struct ShareClipFiles {
  std::filesystem::path frames;
  std::filesystem::path sound;
  std::filesystem::path clip;
  static ShareClipFiles in(const std::filesystem::path& folder, const std::string& base);
};

struct ShareClipOrder {
  ShareClipFiles files;
  double width = 1080;
  double height = 1920;
  double seconds = 0;
  /// Called on the painting thread, in frame order.
  ShareVideo::FrameSource frame;
  /// The clip's sound; none gives the clip up without a log line.
  std::function<std::optional<ShareSound>()> sound;
  /// The log line's start, before the error's description ("could not make the sort's share
  /// clip: ").
  std::string failureLine;
};

class ShareClipJob {
 public:
  /// The clip's address, or none when it was not made (a failure's log line was written).
  using Done = std::function<void(std::optional<std::filesystem::path>)>;

  /// Starts at once. done runs on the job's thread when the clip ends, never after cancel(); on
  /// the caller's, with no clip, when no thread can be made for the job.
  ShareClipJob(ShareClipOrder order, Done done);
  /// Cancels and waits.
  ~ShareClipJob();
  ShareClipJob(const ShareClipJob&) = delete;
  ShareClipJob& operator=(const ShareClipJob&) = delete;

  /// Stops the job between frames or packets and waits for its threads; a cancelled job
  /// removes all three files and calls nothing.
  void cancel();
  /// Asks the job to stop, without waiting; any thread, any number of times.
  void requestCancel();

  /// Frames painted ahead of the encoder at most. Painting a frame takes less time than encoding
  /// it, so one keeps the encoder fed; each is a full BGRA picture (8 MiB at 1080 x 1920).
  static constexpr std::size_t queueDepth = 1;

 private:
  void run();
  void paint(std::int64_t count);
  ShareFrame take(std::int64_t index);

  ShareClipOrder order_;
  Done done_;
  std::atomic<bool> cancelled_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<ShareFrame> queue_;
  bool paintDone_ = false;  // the encoder needs no more frames
  std::thread worker_;
};

}  // namespace vessik::media
