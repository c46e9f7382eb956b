#include "timed_describer.hpp"

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/devices/media_capture_dates.hpp"
#include "engine/notes/library_notes.hpp"

namespace vessik::app {

namespace {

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
    options.progress = request.progress;
    // One file at a time, so a job of n files takes n times the given time.
    auto one = std::make_shared<std::mutex>();
    options.look = [seconds = seconds_, wait = wait_, one](
                       const std::filesystem::path& url,
                       const std::string& path) -> std::optional<FileNote> {
      {
        std::lock_guard lock(*one);
        wait(seconds);
      }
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
