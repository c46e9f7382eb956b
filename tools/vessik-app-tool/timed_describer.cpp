#include "timed_describer.hpp"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/devices/media_capture_dates.hpp"
#include "engine/notes/library_notes.hpp"

namespace vessik::app {

namespace {

/// Held by one look from the start of its wait until its file's progress is told.
class Turn {
 public:
  void take() {
    std::unique_lock lock(mutex_);
    free_.wait(lock, [this] { return !taken_; });
    taken_ = true;
  }
  void give() {
    {
      std::lock_guard lock(mutex_);
      taken_ = false;
    }
    free_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable free_;
  bool taken_ = false;
};

class TimedDescriber : public NotesDescriber {
 public:
  TimedDescriber(double seconds, std::function<void(double)> wait)
      : seconds_(std::max(seconds, 0.0)), wait_(std::move(wait)) {
    if (!wait_)
      wait_ = [](double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); };
  }

  LibraryNotes::Outcome describe(const Request& request) const override {
    LibraryNotes::BuildOptions options;
    options.paths = request.paths;
    options.known = request.known;
    options.cameraNames = request.cameraNames;
    options.notesFolder = request.notesFolder;
    options.control = request.control;
    options.onNote = request.onNote;
    // One file at a time, so a job of n files takes n times the given time. The next file's
    // wait starts once the last one's progress has been told: a wait is then the only work left.
    auto turn = std::make_shared<Turn>();
    options.progress = [turn, told = request.progress](const LibraryNotes::Progress& progress) {
      if (told) told(progress);
      turn->give();
    };
    options.look = [seconds = seconds_, wait = wait_, turn](
                       const std::filesystem::path& url,
                       const std::string& path) -> std::optional<FileNote> {
      turn->take();
      wait(seconds);
      std::error_code error;
      const auto size = std::filesystem::file_size(url, error);
      if (error) return std::nullopt;
      const auto time = std::filesystem::last_write_time(url, error);
      if (error) return std::nullopt;
      const auto since = std::chrono::file_clock::to_sys(time).time_since_epoch();
      const Date modified{std::chrono::duration<double>(since).count()};
      FileNote note(path,
                    MediaCaptureDates::isClip(url) ? FileNote::Kind::clip : FileNote::Kind::photo,
                    static_cast<std::int64_t>(size), modified);
      note.taken = modified;
      note.looked = LibraryNotes::lookVersion;
      return note;
    };
    return LibraryNotes::build(request.root, options);
  }

 private:
  double seconds_;
  std::function<void(double)> wait_;
};

}  // namespace

std::shared_ptr<NotesDescriber> timedDescriber(double secondsPerFile,
                                               std::function<void(double)> wait) {
  return std::make_shared<TimedDescriber>(secondsPerFile, std::move(wait));
}

}  // namespace vessik::app
