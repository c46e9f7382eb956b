#pragma once
// Fakes for the folder sorter's tests: a describer whose look makes notes from a table (and can
// hold at a gate), a desktop that records, and a brain that names collections.

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Vessik/run/run_services.hpp"
#include "assistant/brain.hpp"
#include "assistant/collection_facts.hpp"
#include "engine/notes/library_notes.hpp"
#include "engine/notes/library_notes_run.hpp"

namespace vessik::app::test {

/// Holds the look of one file until the test opens it; the test waits until a look is there.
class Gate {
 public:
  void arriveAndWait() {
    std::unique_lock lock(mutex_);
    waiting_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  bool someoneWaits() const {
    std::lock_guard lock(mutex_);
    return waiting_;
  }
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool waiting_ = false;
  bool open_ = false;
};

/// The real notes run with a look that reads no file: each note takes its capture date and place
/// from the table (a photo taken at its modification time otherwise).
class TableDescriber : public NotesDescriber {
 public:
  struct Shot {
    double taken = 0;
    std::optional<std::string> place;
  };

  LibraryNotes::Outcome describe(const Request& request) const override {
    LibraryNotes::BuildOptions options;
    options.paths = request.paths;
    options.notesFolder = request.notesFolder;
    options.control = request.control;
    options.progress = request.progress;
    options.onNote = request.onNote;
    options.look = [this](const std::filesystem::path& url,
                          const std::string& path) -> std::optional<FileNote> {
      int number = 0;
      {
        std::lock_guard lock(mutex);
        number = ++looks;
      }
      // Every look from holdAt on waits, so no look runs ahead while the gate is shut.
      if (holdAt > 0 && number >= holdAt && gate) gate->arriveAndWait();
      if (number == holdAt && atHold) atHold(url);
      std::error_code error;
      const auto size = std::filesystem::file_size(url, error);
      if (error) return std::nullopt;
      const auto written = std::filesystem::last_write_time(url, error);
      const double modified =
          std::chrono::duration<double>(std::chrono::file_clock::to_sys(written).time_since_epoch())
              .count();
      FileNote note(path, FileNote::Kind::photo, static_cast<std::int64_t>(size), Date{modified});
      note.looked = LibraryNotes::lookVersion;
      const auto shot = shots.find(path);
      note.taken = Date{shot != shots.end() ? shot->second.taken : modified};
      if (shot != shots.end()) note.place = shot->second.place;
      return note;
    };
    return LibraryNotes::build(request.root, options);
  }

  int lookCount() const {
    std::lock_guard lock(mutex);
    return looks;
  }

  std::map<std::string, Shot> shots;
  int holdAt = 0;              // the look that waits at the gate (counted from 1)
  std::shared_ptr<Gate> gate;  // none: no wait
  std::function<void(const std::filesystem::path&)> atHold;  // runs at that look
  mutable std::mutex mutex;
  mutable int looks = 0;
};

class RecordingDesktop : public Desktop {
 public:
  void notify(const std::string& title, const std::string& body) override {
    posted.push_back({"", title, body, false});
  }
  void post(const Notification& note) override { posted.push_back(note); }
  void reveal(const std::vector<std::filesystem::path>&) override {}
  void open(const std::filesystem::path&) override {}
  std::optional<std::string> eject(const std::filesystem::path&) override { return std::nullopt; }
  bool appActive() const override { return active; }
  std::optional<std::filesystem::path> askFolder(const FolderQuestion& question) override {
    asked.push_back(question);
    return chosen;
  }

  bool active = false;
  std::vector<Notification> posted;
  std::vector<FolderQuestion> asked;
  std::optional<std::filesystem::path> chosen;
};

/// Names a collection whose current name contains a key of the table; others fail.
class NamingBrain : public agent::AgentBrain {
 public:
  agent::AgentOutput advise(const agent::AgentFacts&, agent::AgentTask, std::stop_token) override {
    throw agent::BrainError(agent::BrainError::Code::unavailable);
  }
  std::string collectionName(const agent::CollectionFacts& facts, std::stop_token) override {
    std::lock_guard lock(mutex);
    asked.push_back(facts.current);
    for (const auto& [key, name] : names)
      if (facts.current.find(key) != std::string::npos) return name;
    throw agent::BrainError(agent::BrainError::Code::unavailable);
  }

  std::mutex mutex;
  std::map<std::string, std::string> names;
  std::vector<std::string> asked;
};

/// A file of one byte (the notes run passes over empty files).
inline void touch(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << "x";
}

}  // namespace vessik::app::test
