#pragma once
// What one sorted folder's screen shows, worked out from its collections, the notes of their
// files, the search text and the checked files: the visible paths and their order, checks by
// click and by row, a trip's name and dates, clip lengths, and the screen's lines. Pure functions
// recomputed on every call; no Qt.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Vessik/sortwords/sorted_shoot_ref.hpp"
#include "engine/collections/shoot_collections.hpp"
#include "engine/core/dates.hpp"
#include "engine/notes/file_note.hpp"

namespace vessik::app {

/// The notes of a folder's files by path.
using ShootNotes = std::unordered_map<std::string, FileNote>;

/// The notes of the paths the collections hold, the first note of a path winning.
ShootNotes shootNotes(const ShootCollections& shoot, std::vector<FileNote> catalog);

/// Which collection first holds each path (by stored order), and each path's note: what splits
/// a row's paths into its own and those an earlier row shows, worked out once per set of
/// collections so that searches and lines over tens of thousands of files look nothing up by
/// name. It points into notes, which must outlive it; it keeps its own copy of the paths.
class ShootIndex {
 public:
  ShootIndex() = default;
  ShootIndex(const ShootCollections& shoot, const ShootNotes& notes);
  /// The stored position of the first collection holding path; none when no collection does.
  std::optional<std::size_t> firstHolder(std::string_view path) const;

  /// For the collection at position and its path at index j (as shoot held them when this index
  /// was made): the path's number (one per distinct path), whether this collection is the first
  /// to hold it (its first listing there), and its note.
  std::size_t collectionCount() const { return ids_.size(); }
  std::uint32_t id(std::size_t position, std::size_t j) const { return ids_[position][j]; }
  bool own(std::size_t position, std::size_t j) const { return own_[position][j] != 0; }
  const FileNote* note(std::uint32_t id) const { return notes_[id]; }
  std::size_t pathCount() const { return notes_.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
      return std::hash<std::string_view>{}(text);
    }
  };
  std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> idOf_;
  std::vector<std::size_t> firstOf_;    // by id
  std::vector<const FileNote*> notes_;  // by id
  std::vector<std::vector<std::uint32_t>> ids_;
  std::vector<std::vector<char>> own_;
};

/// The folder's title: ref.title, else the last component of ref.folder without a leading
/// "yyyy-MM-dd" and blanks (the component itself when that leaves nothing).
std::string shootTitle(const SortedShootRef& ref);

/// The search text: query trimmed of spaces and tabs, lower-cased; "" passes every path.
std::string searchNeedle(std::string_view query);

/// Whether path (in collection) passes: its file name, the collection's name, its note's labels
/// or text contain the needle, lower-cased.
bool pathMatches(const std::string& path, const FootageCollection& collection,
                 const ShootNotes& notes, std::string_view needle);

/// The collection's paths that pass, those it is the first collection to hold before the others.
/// index: made from shoot.
std::vector<std::string> visiblePaths(const ShootCollections& shoot, const ShootIndex& index,
                                      const FootageCollection& collection, const ShootNotes& notes,
                                      std::string_view needle);
std::vector<std::string> visiblePaths(const ShootCollections& shoot,
                                      const FootageCollection& collection, const ShootNotes& notes,
                                      std::string_view needle);
/// The collections with a visible path, in stored order.
std::vector<FootageCollection> visibleCollections(const ShootCollections& shoot,
                                                  const ShootNotes& notes, std::string_view needle);
/// Every visible path once, in screen order.
std::vector<std::string> visibleOrder(const ShootCollections& shoot, const ShootIndex& index,
                                      const ShootNotes& notes, std::string_view needle);
std::vector<std::string> visibleOrder(const ShootCollections& shoot, const ShootNotes& notes,
                                      std::string_view needle);

/// The checks after a click on path: with extend, from the last click to path (both visible)
/// added; otherwise path toggled.
std::set<std::string> clicked(std::set<std::string> checked, const std::vector<std::string>& order,
                              const std::optional<std::string>& lastClicked,
                              const std::string& path, bool extend);
/// The checks after a row's toggle: all of visible unchecked when every one is checked, else
/// all of them checked.
std::set<std::string> toggled(std::set<std::string> checked,
                              const std::vector<std::string>& visible);
/// The checked paths, the visible ones in screen order, then the hidden ones in string order.
std::vector<std::string> checkedInOrder(const std::set<std::string>& checked,
                                        const std::vector<std::string>& order);

/// A trip's name split from its ", Mar 3 to Mar 9" dates; any other collection: its name alone.
std::pair<std::string, std::optional<std::string>> nameParts(const FootageCollection& collection);

/// The summed clip length of the paths' notes.
double shootSeconds(const std::vector<std::string>& paths, const ShootNotes& notes);

/// date in the current locale's form for an ICU skeleton ("MMMd": "Mar 5"; "yMMMd").
std::string localDate(Date date, const char* skeleton);

/// "4:05", "1:02:09": whole seconds rounded half away from zero.
std::string clockText(double seconds);

/// "They're still in <title> on A and B." (no drive for a folder on this computer).
std::string awayLine(const SortedShootRef& ref, const std::string& title);
/// "MAR 5 · CAM A AND CAM B · 12 ITEMS": the first date (with its year when not this year), the
/// cameras by count, the items; upper-cased in the current locale's words.
std::string headline(const ShootCollections& shoot, const ShootNotes& notes, Date now);
/// The same for a folder whose collections hold this many distinct files.
std::string headline(std::size_t items, const ShootNotes& notes, Date now);
/// "4 clips · 1:03, 3 photos"; "1 of 10 photos" under a search.
std::string rowSummary(const ShootCollections& shoot, const ShootIndex& index,
                       const FootageCollection& collection, const ShootNotes& notes,
                       std::string_view needle);
std::string rowSummary(const ShootCollections& shoot, const FootageCollection& collection,
                       const ShootNotes& notes, std::string_view needle);
/// "2 clips, 1 photo"; "" when nothing is checked.
std::string checkedSummary(const std::set<std::string>& checked, const ShootNotes& notes);
/// "1:03 of footage · from 2 rows".
std::string checkedDetail(const std::set<std::string>& checked, const ShootIndex& index,
                          const ShootNotes& notes);
std::string checkedDetail(const std::set<std::string>& checked, const ShootCollections& shoot,
                          const ShootNotes& notes);

/// "<title>, sorted" with "/", ":" and "\" as "-", then ".xml" (XMEML) or ".fcpxml".
std::string exportFileName(const std::string& title, bool xmeml);

}  // namespace vessik::app
