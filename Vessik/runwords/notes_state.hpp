#pragma once
// The values of a library-notes job: its copies, its state and what it wrote. No Qt.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vessik::app {

/// One copy to describe: its name as the user knows it, its folder and the new files in it.
struct NotesCopy {
  std::string label;
  std::filesystem::path root;
  std::vector<std::string> paths;  // relative to root, no leading "/"
  /// The run's lists of this copy's files that follow `paths`, new ones first; their paths may
  /// start with "/". The notes' thread reads them, so the window never copies a run's files.
  std::vector<std::shared_ptr<const std::vector<std::string>>> runFiles;
  bool operator==(const NotesCopy&) const = default;
};

/// What a finished job wrote; the counts are the first copy's.
struct NotesDone {
  std::vector<std::string> drives;  // labels of the copies written, in copy order
  std::filesystem::path folder;     // the notes folder on the first copy
  int files = 0;
  int looked = 0;
  int shoots = 0;
  int byAgent = 0;
  bool operator==(const NotesDone&) const = default;
};

/// Where a job stands.
struct NotesState {
  enum class Kind { working, done, failed, idle, queued };
  enum class Phase { looking, writing };

  Kind kind = Kind::idle;
  int done = 0;  // working
  int total = 0;
  Phase phase = Phase::looking;
  NotesDone result;     // done
  std::string message;  // failed

  static NotesState working(int done, int total, Phase phase) {
    return {Kind::working, done, total, phase, {}, {}};
  }
  static NotesState finished(NotesDone result) {
    return {Kind::done, 0, 0, Phase::looking, std::move(result), {}};
  }
  static NotesState failed(std::string message) {
    return {Kind::failed, 0, 0, Phase::looking, {}, std::move(message)};
  }
  static NotesState idle() { return {}; }
  static NotesState queued() { return {Kind::queued, 0, 0, Phase::looking, {}, {}}; }

  bool operator==(const NotesState&) const = default;
};

}  // namespace vessik::app
