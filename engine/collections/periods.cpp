/*
 * Groups footage paths by the calendar month or year of their note's date and splits a collection
 * along those groups. Paths and notes meet through plain keys, so a path finds its note even when
 * the two spell it in different but canonically equivalent Unicode forms. The lookup map only
 * points into the caller's notes, which must stay in place while it is used. Period keys are
 * zero-padded text, so a sorted map of them runs in time order, with the empty key of paths
 * without a note in front.
 */
#include "engine/collections/periods.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "engine/collections/calendar_day.hpp"
#include "engine/collections/code_points.hpp"
#include "engine/collections/collection_codes.hpp"
#include "engine/collections/date_range.hpp"
#include "engine/collections/plain_order.hpp"
#include "engine/core/text.hpp"
#include "engine/notes/file_note.hpp"

namespace vessik::Collections {

namespace {

// The first n characters (code points) of text.
std::string firstCharacters(std::string_view text, std::size_t n) {
  std::string out;
  for (const CodePoint& c : codePoints(text)) {
    // Tested before the append, so n = 0 gives an empty string and a text shorter than n comes
    // back whole.
    if (n-- == 0) break;
    out.append(text.substr(c.offset, c.length));
  }
  return out;
}

// "Mar 2024" for the month key "2024-03"; the key itself when it is not one.
std::string monthTitle(const std::string& key) {
  int year = 0;
  int month = 0;
  char rest = 0;
  // The %c is there to catch trailing text: "2024-03" converts exactly two items, while "2024-03x"
  // converts three and is returned unchanged.
  if (std::sscanf(key.c_str(), "%d-%d%c", &year, &month, &rest) != 2 || month < 1 || month > 12) {
    return key;
  }
  // The middle of the month at noon UTC lies in that month in every time zone.
  char iso[32];
  std::snprintf(iso, sizeof iso, "%04d-%02d-15T12:00:00Z", year, month);
  const auto date = parseIso8601(iso);
  return date ? formatDate(*date, "MMM yyyy", {}, "en_US") : key;
}

}  // namespace

std::string_view periodName(Period period) { return period == Period::month ? "month" : "year"; }

NotesByPath notesByPath(const std::vector<FileNote>& notes) {
  NotesByPath out;
  out.reserve(notes.size());
  for (const auto& note : notes) out.emplace(plainKey(note.path), &note);
  return out;
}

std::string periodKey(Date date, Period period) {
  const CalendarDay day = calendarDay(date);
  char key[32];
  if (period == Period::year) {
    std::snprintf(key, sizeof key, "%04d", day.year);
  } else {
    std::snprintf(key, sizeof key, "%04d-%02d", day.year, day.month);
  }
  return key;
}

std::map<std::string, std::vector<std::string>> periodGroups(const std::vector<std::string>& paths,
                                                             const NotesByPath& notes,
                                                             Period period) {
  std::map<std::string, std::vector<std::string>> groups;
  for (const auto& path : paths) {
    auto it = notes.find(plainKey(path));
    const std::string key =
        it == notes.end() ? std::string() : periodKey(it->second->date(), period);
    groups[key].push_back(path);
  }
  return groups;
}

int periodCount(const FootageCollection& collection, const std::vector<FileNote>& notes,
                Period period) {
  const NotesByPath byPath = notesByPath(notes);
  std::set<std::string> keys;
  for (const auto& path : collection.paths) {
    auto it = byPath.find(plainKey(path));
    // A path without a note adds no key here, while periodGroups gives such paths a group of their
    // own; the two counts can therefore differ by one.
    if (it != byPath.end()) keys.insert(periodKey(it->second->date(), period));
  }
  return static_cast<int>(keys.size());
}

bool periods(std::string_view id, Period period, const std::vector<FileNote>& notes,
             ShootCollections& collections) {
  auto& list = collections.collections;
  const auto at = std::find_if(list.begin(), list.end(),
                               [&](const FootageCollection& c) { return plainEqual(c.id, id); });
  if (at == list.end()) return false;
  const auto groups = periodGroups(at->paths, notesByPath(notes), period);
  // The undated group counts as well: a collection with files from March 2024 and one path without
  // a note has two groups and is split.
  if (groups.size() < 2) return false;

  std::set<std::string> taken;
  for (auto it = list.begin(); it != list.end(); ++it) {
    // The collection being split is about to leave the list, so its own code is free to be used
    // again.
    if (it != at) taken.insert(it->code);
  }

  std::vector<FootageCollection> replacement;
  // Keys descending: the latest period first, the undated group ("") last.
  for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
    const std::string& key = group->first;
    std::string title;
    std::string code;
    if (key.empty()) {
      title = "No date";
      code = "NDT";
    } else if (period == Period::year) {
      title = key;
      // A collection named "food" gets "F24" for 2024. The key has at least four characters, so
      // taking the last two cannot run off its front.
      code = uppercased(firstCharacters(at->name, 1)) + key.substr(key.size() - 2);
    } else {
      title = monthTitle(key);
      // "Mar 2024" gives "MAR", and so does "Mar 2023"; uniqueCode has to tell them apart, which
      // is why each code goes into taken at once.
      code = uppercased(firstCharacters(title, 3));
    }
    code = uniqueCode(code, taken);
    taken.insert(code);
    replacement.emplace_back(at->id + "-" + (key.empty() ? std::string("undated") : key),
                             at->name + " \u00b7 " + title, code, FootageCollection::Source::files,
                             group->second);
  }
  // The loop above reads the id, name and paths through at, so the erase has to wait until the
  // replacements are complete. The iterator it returns marks the old place, which keeps the
  // display order.
  const auto position = list.erase(at);
  list.insert(position, replacement.begin(), replacement.end());
  return true;
}

std::optional<std::string> dateRange(const std::vector<FileNote>& notes, Date reference) {
  std::optional<Date> first;
  std::optional<Date> last;
  for (const auto& note : notes) {
    // Only capture dates count here; a modification date does not stand in for a missing one as it
    // does in the period keys.
    if (!note.taken) continue;
    if (!first || *note.taken < *first) first = note.taken;
    if (!last || *note.taken > *last) last = note.taken;
  }
  if (!first) return std::nullopt;
  // Both ends are set by the first dated note, so last holds a value whenever first does.
  return rangeText(*first, *last, reference);
}

}  // namespace vessik::Collections
