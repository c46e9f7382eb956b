#pragma once
// Calendar periods of footage: how many months or years a collection spans, splitting one
// collection into one per month or year, and the capture-date range text of a set of notes.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/collections/footage_collection.hpp"
#include "engine/collections/shoot_collections.hpp"
#include "engine/core/dates.hpp"

namespace vessik {
struct FileNote;
}

namespace vessik::Collections {

enum class Period { month, year };

/// "month" or "year".
std::string_view periodName(Period period);

/// Notes by their path's plain form; of two notes with one path the first wins. The pointers
/// point into the list given, which must outlive the map.
using NotesByPath = std::unordered_map<std::string, const FileNote*>;
NotesByPath notesByPath(const std::vector<FileNote>& notes);

/// "2024" for year, "2024-03" for month: the date's Gregorian year and month in the current time
/// zone.
std::string periodKey(Date date, Period period);

/// The paths by the period key of their note's date (capture date, else modification date), each
/// group in the order of paths; paths without a note fall under the key "" (undated).
std::map<std::string, std::vector<std::string>> periodGroups(const std::vector<std::string>& paths,
                                                             const NotesByPath& notes,
                                                             Period period);

/// The number of distinct period keys among the collection's paths that have a note.
int periodCount(const FootageCollection& collection, const std::vector<FileNote>& notes,
                Period period);

/// Replaces the first collection with the id by one collection per period, latest first and the
/// undated ("No date", NDT) last, each with a code unique in the folder. False, changing nothing,
/// for an unknown id or fewer than two periods.
bool periods(std::string_view id, Period period, const std::vector<FileNote>& notes,
             ShootCollections& collections);

/// The range text of the notes' capture dates (see rangeText); none when no note has one.
std::optional<std::string> dateRange(const std::vector<FileNote>& notes, Date reference);

}  // namespace vessik::Collections
