#include "engine/notes/library_notes_run.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

#include "engine/backup/records/run_control.hpp"
#include "engine/backup/sources/capture_date_provider.hpp"
#include "engine/backup/sources/posix_volume_inspector.hpp"
#include "engine/backup/store/file_identity.hpp"
#include "engine/core/log.hpp"
#include "engine/core/new_thread.hpp"
#include "engine/core/owned_threads.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/core/text.hpp"
#include "engine/mirror/drive_walk.hpp"
#include "engine/notes/catalog.hpp"
#include "engine/notes/library_notes.hpp"
#include "engine/notes/look.hpp"
#include "engine/notes/notes_lock.hpp"
#include "engine/notes/review_check.hpp"
#include "engine/notes/shoot.hpp"

namespace vessik::LibraryNotes {

namespace fs = std::filesystem;

namespace {

constexpr int lookSlots = 3;

std::string extensionOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return asciiLower(name.substr(dot + 1));
}

enum class Media { none, photo, clip };

Media mediaKind(std::string_view path) {
  const std::string extension = extensionOf(path);
  if (ReviewCheck::clipExtensions().count(extension)) return Media::clip;
  if (ReviewCheck::photoExtensions().count(extension)) return Media::photo;
  return Media::none;
}

std::string lastComponent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// Relative paths that could be written into the catalog: inside the root and valid UTF-8.
std::vector<std::string> usablePaths(std::vector<std::string> paths) {
  std::size_t invalid = 0;
  std::string example;
  std::vector<std::string> out;
  out.reserve(paths.size());
  for (auto& path : paths) {
    if (!isValidUtf8(path)) {
      if (invalid++ == 0) example = replacingInvalidUtf8(path);
      continue;
    }
    if (!isContainedRelativePath(path)) continue;
    out.push_back(std::move(path));
  }
  if (invalid > 0) {
    logf("library notes left out {} file(s) whose names are not valid UTF-8, such as {}", invalid,
         example);
  }
  return out;
}

/// Up to three looks at once on threads of their own; results are handed back one at a time.
/// Threads live for the run, so each keeps its text engine between files. With fewer threads
/// than asked (the system refused more), those there take every look; with none, each look runs
/// on the caller's thread as it is started.
class LookPool {
 public:
  explicit LookPool(LookFunction look) : look_(std::move(look)) {
    try {
      for (int i = 0; i < lookSlots; ++i) threads_.push_back(newThread([this] { work(); }));
    } catch (const std::system_error& error) {
      logf("library notes look at {} file(s) at once: {}", threads_.empty() ? 1 : threads_.size(),
           error.what());
    }
  }
  ~LookPool() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
  }

  struct Task {
    fs::path url;
    std::string path;
  };
  struct Result {
    std::string path;
    std::optional<FileNote> note;
  };

  void start(Task task) {
    if (threads_.empty()) {
      results_.push_back(lookAt(task));
      return;
    }
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
  }

  Result next() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return !results_.empty(); });
    Result result = std::move(results_.front());
    results_.pop_front();
    return result;
  }

 private:
  Result lookAt(const Task& task) const {
    Result result{task.path, std::nullopt};
    try {
      result.note = look_(task.url, task.path);
    } catch (...) {
      // A look that fails gives no note; the run goes on.
    }
    return result;
  }

  void work() {
    for (;;) {
      Task task;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return closing_ || !tasks_.empty(); });
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      Result result = lookAt(task);
      {
        std::lock_guard lock(mutex_);
        results_.push_back(std::move(result));
      }
      done_.notify_one();
    }
  }

  LookFunction look_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<Task> tasks_;
  std::deque<Result> results_;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

/// When the run saves a checkpoint. Each one rewrites the whole catalog, so on a drive of many
/// thousand notes they are spaced out: after saveEvery looks, and then only once a 32nd of the
/// notes last written have been looked at since, or ten times the last checkpoint's length has
/// passed. Writing then costs a bounded share of the run however large the catalog, and a small
/// catalog is still saved every saveEvery looks.
class CheckpointCadence {
 public:
  explicit CheckpointCadence(int saveEvery) : saveEvery_(saveEvery) {}

  /// A look has finished; true when a checkpoint is due.
  bool looked() {
    ++looks_;
    if (looks_ < saveEvery_) return false;
    return static_cast<std::size_t>(looks_) >= notes_ / 32 ||
           Clock::now() - lastEnded_ >= spacing * lastTook_;
  }
  /// A checkpoint of this many notes begins.
  void writing(std::size_t notes) {
    notes_ = notes;
    started_ = Clock::now();
  }
  /// ... and has ended, written or not.
  void written() {
    lastEnded_ = Clock::now();
    lastTook_ = lastEnded_ - started_;
    looks_ = 0;
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr int spacing = 10;

  int saveEvery_;
  int looks_ = 0;          // since the last checkpoint
  std::size_t notes_ = 0;  // written by the last checkpoint
  Clock::time_point started_{};
  Clock::time_point lastEnded_{};
  Clock::duration lastTook_{};
};

bool fileExists(const fs::path& root, const std::string& path) {
  auto url = joinInside(root, path);
  std::error_code ec;
  return url && fs::exists(fs::symlink_status(*url, ec));
}

}  // namespace

std::vector<std::string> mediaFiles(const fs::path& root) {
  std::vector<std::string> paths;
  for (auto& file : listDrive(root).files) {
    if (mediaKind(file.path) != Media::none) paths.push_back(std::move(file.path));
  }
  paths = usablePaths(std::move(paths));
  std::sort(paths.begin(), paths.end(),
            [](const std::string& a, const std::string& b) { return plainLess(a, b); });
  return paths;
}

bool isCloudPlaceholder(const fs::path&) { return false; }

std::optional<FileNote> look(const fs::path& url, const std::string& path,
                             const CaptureDateProvider& dates,
                             const media::Recogniser& recogniser) {
  const Media kind = mediaKind(url.filename().string());
  if (kind == Media::none) return std::nullopt;
  FileNote note(path, kind == Media::clip ? FileNote::Kind::clip : FileNote::Kind::photo,
                fileSize(url), fileModificationDate(url));
  note.looked = lookVersion;
  try {
    note.taken = dates.captureDate(url);
    note.place = dates.place(url);
  } catch (...) {
    // A provider that fails gives no date or place.
  }
  if (note.size == 0) {
    switch (ReviewCheck::whyZeroSize(url)) {
      case ReviewCheck::ZeroSize::vanished:
        return std::nullopt;
      case ReviewCheck::ZeroSize::empty:
        note.flags = {"empty file"};
        break;
      case ReviewCheck::ZeroSize::unreadable:
        note.flags = {"unreadable file"};
        break;
    }
    return note;
  }
  if (kind == Media::clip) {
    lookAtClip(url, note, recogniser);
  } else {
    lookAtPhoto(url, note, recogniser);
  }
  if (!keepsText(note)) note.text.clear();
  return note;
}

Outcome build(const fs::path& root, const BuildOptions& options) {
  // A checkpoint's wait for another writer of the notes folder ends at the job's stop.
  const ListeningAsNotesJob listening(options.control);
  Outcome outcome;
  // Held, then checked: a drive pulled before the hold leaves its mount point folder, which the
  // check finds off the drive, so no note is written there.
  const POSIXVolumeInspector system;
  outcome.heldRoot = holdDriveRoot(root, options.volumes ? *options.volumes : system);
  // A notes job killed mid-write left its temporaries; this job's writes would only add more.
  removeDeadTemporaries(root, options.notesFolder, outcome.heldRoot.get());
  const int saveEvery = std::max(options.saveEvery, 1);

  // 1. Media list.
  std::vector<std::string> media;
  if (options.paths) {
    for (const auto& path : usablePaths(*options.paths)) {
      if (mediaKind(path) != Media::none) media.push_back(path);
    }
  } else {
    media = mediaFiles(root);
  }

  // 2. Earlier notes: the first note of a path wins, the catalog's before the known ones.
  std::unordered_map<std::string, FileNote> earlier;
  for (auto& note : readCatalog(root, options.notesFolder)) earlier.try_emplace(note.path, note);
  for (const auto& note : options.known) earlier.try_emplace(note.path, note);

  // 3. Reuse scan.
  std::map<std::string, FileNote> current;
  std::vector<std::string> todo;
  for (const auto& path : media) {
    auto it = earlier.find(path);
    bool unchanged = false;
    if (it != earlier.end() && it->second.looked == lookVersion) {
      const fs::path url = root / path;
      unchanged = it->second.size == fileSize(url) &&
                  std::abs(it->second.modified.secondsSince1970 -
                           fileModificationDate(url).secondsSince1970) < 2.0;
    }
    if (unchanged) {
      current[path] = it->second;
      ++outcome.reused;
      if (options.onNote) options.onNote(it->second);
    } else {
      todo.push_back(path);
    }
  }

  // The current notes, and with paths given the earlier notes of other files still there, by
  // path; none copied (writeCatalog and callers then sort them in plain order, which keeps this
  // order between paths that differ only in their composition).
  auto withEarlier = [&] {
    std::vector<const FileNote*> notes;
    notes.reserve(current.size());
    for (const auto& [path, note] : current) notes.push_back(&note);
    if (options.paths) {
      for (const auto& [path, note] : earlier) {
        if (!current.count(path) && fileExists(root, path)) notes.push_back(&note);
      }
      std::sort(notes.begin(), notes.end(),
                [](const FileNote* a, const FileNote* b) { return a->path < b->path; });
    }
    return notes;
  };
  CheckpointCadence cadence(saveEvery);
  auto checkpoint = [&] {
    const std::vector<const FileNote*> notes = withEarlier();
    cadence.writing(notes.size());
    try {
      writeCatalogOf(root, notes, options.notesFolder, outcome.heldRoot.get());
    } catch (const std::exception&) {
      // The next checkpoint or the caller's final write tries again.
    }
    cadence.written();
  };

  // 4 and 5. Looks, three at a time; results handled one at a time here.
  std::vector<std::string> finished;
  if (!todo.empty()) {
    LookFunction lookOne = options.look;
    if (!lookOne) {
      const CaptureDateProvider* dates = options.dates;
      const media::Recogniser* recogniser = options.recogniser;
      lookOne = [dates, recogniser](const fs::path& url, const std::string& path) {
        if (!dates || !recogniser) return std::optional<FileNote>();
        return look(url, path, *dates, *recogniser);
      };
    }
    LookPool pool(lookOne);
    std::size_t next = 0;
    int inFlight = 0;
    auto startNext = [&] {
      const std::string& path = todo[next++];
      pool.start({root / path, path});
      ++inFlight;
    };
    while (next < todo.size() && inFlight < lookSlots) startNext();
    bool stopped = false;
    while (inFlight > 0) {
      LookPool::Result result = pool.next();
      --inFlight;
      finished.push_back(result.path);
      if (result.note) {
        current[result.path] = *result.note;
        if (options.onNote) options.onNote(*result.note);
      }
      ++outcome.looked;
      if (cadence.looked()) checkpoint();
      if (options.progress) {
        options.progress(
            Progress{outcome.looked, static_cast<int>(todo.size()), lastComponent(result.path)});
      }
      // The program leaving stops the looks as the job's own stop does; what is done is kept.
      if ((options.control && options.control->stopped()) || OwnedThreads::stopAsked())
        stopped = true;
      if (!stopped && next < todo.size()) startNext();
    }
  }

  // 6. Same shots among the photos looked at in this run.
  if (options.recogniser && !OwnedThreads::stopAsked()) {
    std::vector<std::string> photos;
    for (const auto& path : finished) {
      if (mediaKind(path) == Media::photo) photos.push_back(path);
    }
    if (photos.size() >= 2) {
      auto dateOf = [&](const std::string& path) {
        auto it = current.find(path);
        return it == current.end() ? Date{-INFINITY} : it->second.date();
      };
      std::stable_sort(photos.begin(), photos.end(),
                       [&](const std::string& a, const std::string& b) {
                         return byDateThenName(dateOf(a), a, dateOf(b), b);
                       });
      std::vector<fs::path> urls;
      std::unordered_map<std::string, std::string> pathOf;
      for (const auto& path : photos) {
        urls.push_back(root / path);
        pathOf[urls.back().string()] = path;
      }
      for (const auto& flag : ReviewCheck::check(urls, *options.recogniser)) {
        if (flag.reason != ReviewFlag::Reason::nearDuplicate) continue;
        auto path = pathOf.find(flag.path);
        if (path == pathOf.end()) continue;
        auto note = current.find(path->second);
        if (note != current.end()) note->second.flags.push_back("same shot as " + flag.detail);
      }
    }
  }

  // 7. Result.
  for (const FileNote* note : withEarlier()) outcome.notes.push_back(*note);
  if (!options.cameraNames.empty()) {
    for (auto& note : outcome.notes) {
      if (!note.camera) continue;
      if (auto it = options.cameraNames.find(*note.camera); it != options.cameraNames.end()) {
        note.camera = it->second;
      }
    }
  }
  std::stable_sort(outcome.notes.begin(), outcome.notes.end(),
                   [](const FileNote& a, const FileNote& b) { return plainLess(a.path, b.path); });
  return outcome;
}

}  // namespace vessik::LibraryNotes
