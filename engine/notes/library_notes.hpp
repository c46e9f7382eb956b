#pragma once
// The library notes' constants, the remembered summary of one day and the notes error.

#include <cstddef>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/json.hpp"

namespace vessik::LibraryNotes {

/// The notes folder made at the root of a described drive or folder.
inline constexpr const char* folderName = "Vessik Notes";
/// The notes folder's writer lock: every process's writers of its catalog, its pages and its
/// collections file take it (WriterLock), one job at a time.
inline constexpr const char* writerLockName = ".vessik-notes.lock";
/// The largest catalog read (about two million notes, as many files as a drive index holds), and
/// the largest summaries or collections file (a sentence a day, a folder's collections): a
/// larger file is unreadable.
inline constexpr std::size_t largestCatalog = std::size_t{512} << 20;
inline constexpr std::size_t largestNotesFile = std::size_t{64} << 20;
/// Version of the per-file look: written into every new note and required for reuse.
inline constexpr int lookVersion = 3;

/// A remembered sentence about one day of shooting, kept in "summaries.json" under the day's id.
struct Summary {
  std::string hash;  // the day's summary hash when text was written
  std::string text;  // the words about the day
  std::string by;    // "agent" or "rules"

  bool operator==(const Summary&) const = default;
};

/// {"by", "hash", "text"}, all required strings.
json::Value toJson(const Summary& summary);
/// Throws json::DecodeError.
Summary summaryFromJson(const json::Value& value, const json::Path& path = {});

class NotesError : public std::runtime_error {
 public:
  enum class Case { driveGone, linkedFolder };

  /// "The drive isn't there any more."
  static NotesError driveGone();
  /// "<link> on <drive> is a link; Vessik writes only into real folders on a drive": a folder on
  /// the way to the notes folder (or the folder itself) is a link, link its path below the drive.
  static NotesError linkedFolder(const std::filesystem::path& link, std::string_view drive);

  Case kind() const { return case_; }
  /// The case name ("driveGone").
  std::string code() const;
  /// The user sentence.
  std::string message() const { return what(); }

 private:
  NotesError(Case kind, const std::string& message) : std::runtime_error(message), case_(kind) {}
  Case case_;
};

}  // namespace vessik::LibraryNotes
