#include "engine/media/share_clip.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "engine/core/log.hpp"
#include "engine/core/new_thread.hpp"
#include "engine/media/media_library.hpp"

namespace fs = std::filesystem;

namespace vessik::media {

namespace {

void removeQuietly(const fs::path& file) {
  std::error_code ignored;
  fs::remove(file, ignored);
}

}  // namespace

ShareClipFiles ShareClipFiles::in(const fs::path& folder, const std::string& base) {
  return {folder / (base + "-frames.mov"), folder / (base + "-sound.caf"),
          folder / (base + ".mp4")};
}

ShareClipJob::ShareClipJob(ShareClipOrder order, Done done)
    : order_(std::move(order)), done_(std::move(done)) {
  try {
    worker_ = newThread([this] { run(); });
  } catch (const std::system_error& error) {
    // No clip then, said as any failure to make one is.
    logLine(order_.failureLine + error.what());
    if (done_) done_(std::nullopt);
  }
}

ShareClipJob::~ShareClipJob() { cancel(); }

void ShareClipJob::requestCancel() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  changed_.notify_all();
}

void ShareClipJob::cancel() {
  requestCancel();
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void ShareClipJob::paint(std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return cancelled_ || paintDone_ || queue_.size() < queueDepth; });
      if (cancelled_ || paintDone_) return;
    }
    ShareFrame frame;
    try {
      frame = order_.frame(i, static_cast<double>(i) / ShareVideo::framesPerSecond);
    } catch (...) {
      frame = {};  // the encoder fails it as a frame that could not be drawn
    }
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(frame));
    }
    changed_.notify_all();
  }
}

ShareFrame ShareClipJob::take(std::int64_t) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return cancelled_ || !queue_.empty(); });
  if (cancelled_) return {};
  ShareFrame frame = std::move(queue_.front());
  queue_.pop_front();
  lock.unlock();
  changed_.notify_all();
  return frame;
}

void ShareClipJob::run() {
  // Background work: this thread and the ones it starts (the painter, the encoder's) give way to
  // the window's thread, which must keep drawing while the clip is made. Linux keeps the nice
  // value per thread, and new threads take their maker's. The media library is loaded first, at
  // the maker's priority: beside a busy machine a lowered load took minutes, and held up every
  // thread of the process that loaded a library meanwhile.
  mediaLibrary();
  const auto self = static_cast<id_t>(gettid());
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, self);
  if (errno == 0) setpriority(PRIO_PROCESS, self, std::min(nice + 10, 19));
  const ShareClipFiles& files = order_.files;
  std::error_code ignored;
  fs::create_directories(files.clip.parent_path(), ignored);
  removeQuietly(files.frames);
  removeQuietly(files.sound);
  removeQuietly(files.clip);

  std::optional<fs::path> result;
  try {
    {
      std::thread painter = newThread([this] { paint(ShareVideo::frameCount(order_.seconds)); });
      // The painter ends with the frames, or as soon as the encoder is done with it (given up,
      // cancelled or finished).
      struct Join {
        ShareClipJob& job;
        std::thread& thread;
        ~Join() {
          {
            std::lock_guard lock(job.mutex_);
            job.paintDone_ = true;
          }
          job.changed_.notify_all();
          thread.join();
        }
      } join{*this, painter};
      ShareVideo::writeFrames(
          files.frames, order_.width, order_.height, order_.seconds,
          [this](std::int64_t i, double) { return take(i); }, &cancelled_);
    }
    if (cancelled_) throw ShareVideo::Cancelled{};
    const std::optional<ShareSound> sound = order_.sound ? order_.sound() : std::nullopt;
    if (sound) {
      ShareVideo::writeSound(*sound, files.sound);
      ShareVideo::combine(files.frames, files.sound, files.clip, order_.seconds, &cancelled_);
      result = files.clip;
    }
  } catch (const ShareVideo::Failed& failed) {
    if (!cancelled_) logLine(order_.failureLine + failed.what);
  } catch (const ShareVideo::Cancelled&) {
  } catch (const std::exception& error) {  // the system refused a thread
    if (!cancelled_) logLine(order_.failureLine + error.what());
  }
  removeQuietly(files.frames);
  removeQuietly(files.sound);
  if (cancelled_) {
    removeQuietly(files.clip);
    return;
  }
  if (done_) done_(result);
}

}  // namespace vessik::media
