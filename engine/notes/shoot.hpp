#pragma once
// Days of shooting: a drive's notes grouped by local calendar day, with what each day holds.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/notes/file_note.hpp"

namespace vessik {

/// True when (dateA, keyA) comes before (dateB, keyB): earlier date first, then the key in plain
/// string order.
bool byDateThenName(Date dateA, std::string_view keyA, Date dateB, std::string_view keyB);

struct Shoot {
  /// A label and how many of the day's files carry it.
  struct Count {
    std::string name;
    int files = 0;

    bool operator==(const Count&) const = default;
  };

  std::string id;                    // "yyyy-MM-dd", the day key
  std::optional<std::string> place;  // the most common place of the day
  std::vector<FileNote> notes;       // by date, then path
  std::vector<std::string> cameras;  // distinct camera names, most files first
  std::vector<Count> labelCounts;    // every label with its file count, most files first
  std::vector<std::string> words;    // distinct texts, most frequent first
  int faces = 0;                     // sum of the notes' faces
  int flagged = 0;                   // notes with at least one flag
  std::optional<Date> first;         // date of the first note
  std::optional<Date> last;          // date of the last note
  double clipSeconds = 0;            // the clips' running time, whole seconds

  Shoot() = default;
  /// Builds one day from its key and notes. Pure.
  Shoot(std::string dayKey, std::vector<FileNote> dayNotes);

  /// One shoot per entry, in no fixed order.
  static std::vector<Shoot> fromGroups(std::map<std::string, std::vector<FileNote>> groups);

  int photoCount() const;
  int clipCount() const;
  /// "42 s", "1.5 min", "2 h"; nullopt when there is no clip time.
  std::optional<std::string> clipLength() const;
  /// id, or id + " · " + place.
  std::string title() const;
  /// SHA-256 (64 lower-case hex digits) over what a summary sentence speaks of: a day whose
  /// content changed gets a new hash; renames and times within the day do not change it.
  std::string summaryHash() const;

  bool operator==(const Shoot&) const = default;
};

namespace LibraryNotes {

/// The notes grouped into days of the current time zone, oldest day first. Pure; never fails.
std::vector<Shoot> shoots(const std::vector<FileNote>& notes);

/// The distinct strings, most occurrences first, then in plain string order.
std::vector<std::string> mostCommonFirst(const std::vector<std::string>& list);

}  // namespace LibraryNotes

}  // namespace vessik
