/*
 * Works out what a sorted folder's screen shows from its collections and the notes of their files.
 * shootNotes cuts the catalog down to the files held, and ShootIndex then numbers the distinct
 * paths and records which collection holds each one first. The visible-path functions and row
 * summaries filter through that index with a needle from searchNeedle, and the order they give
 * feeds clicked and checkedInOrder. Overloads without an index build one on each call, so a caller
 * with several questions should make one and pass it. An index must be used with the shoot it was
 * made from, while its notes are still alive. localDate keeps a pattern cache behind a mutex.
 */
#include "Vessik/sortwords/shoot_view.hpp"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "Vessik/runwords/text_helpers.hpp"
#include "engine/core/regex.hpp"
#include "engine/core/text.hpp"

namespace vessik::app {

namespace {

// The result is a view into path, so it must not outlive it. A path that ends in a slash gives an
// empty component.
std::string_view lastComponent(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool asciiOnly(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

/// Whether text, lower-cased, holds needle (already lower-cased). ASCII text is compared in place:
/// lower-casing it allocates, and searches run over every file of a folder.
bool contains(std::string_view text, std::string_view needle) {
  if (needle.empty()) return true;
  // The loop below folds only A to Z, so text with other letters needs the full lower-casing, at
  // the cost of a copy.
  if (!asciiOnly(text)) return lowercased(text).find(needle) != std::string::npos;
  if (needle.size() > text.size()) return false;
  for (std::size_t at = 0; at + needle.size() <= text.size(); ++at) {
    std::size_t i = 0;
    while (i < needle.size()) {
      // Only the text is folded, so a needle with a capital letter would not match here. For
      // "IMG_01" and "g_0", the match is found at offset 2.
      char c = text[at + i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != needle[i]) break;
      ++i;
    }
    if (i == needle.size()) return true;
  }
  return false;
}

const FileNote* noteOf(const ShootNotes& notes, const std::string& path) {
  const auto it = notes.find(path);
  return it == notes.end() ? nullptr : &it->second;
}

// A path without a note is not a clip, which is why checkedSummary counts it as a photo.
bool isClip(const ShootNotes& notes, const std::string& path) {
  const FileNote* note = noteOf(notes, path);
  return note && note->kind == FileNote::Kind::clip;
}

/// The stored position of collection in shoot (by id), when the index knows it and it holds
/// the same paths; none otherwise.
std::optional<std::size_t> positionOf(const ShootCollections& shoot, const ShootIndex& index,
                                      const FootageCollection& collection) {
  // The index may cover fewer collections than shoot, so the loop stops at the shorter of the two.
  // Paths are compared as well as ids because the caller's collection may be a copy with other
  // contents, whose j would not fit the stored position. The long path comparison runs only where
  // the ids agree.
  for (std::size_t i = 0; i < shoot.collections.size() && i < index.collectionCount(); ++i)
    if (shoot.collections[i].id == collection.id && shoot.collections[i].paths == collection.paths)
      return i;
  return std::nullopt;
}

/// Whether a file passes by its own words: its name, its note's labels and text.
bool fileMatches(std::string_view path, const FileNote* note, std::string_view needle) {
  if (contains(lastComponent(path), needle)) return true;
  if (note) {
    for (const auto& label : note->labels)
      if (contains(label.name, needle)) return true;
    for (const auto& text : note->text)
      if (contains(text, needle)) return true;
  }
  return false;
}

/// Calls visit(j, own) for each visible path j of the collection at position, own ones first.
template <class Visit>
void forVisible(const ShootIndex& index, std::size_t position, const FootageCollection& collection,
                std::string_view needle, Visit visit) {
  // A match on the collection's own name lets all its paths through without looking at their
  // words.
  const bool all = needle.empty() || contains(collection.name, needle);
  // Two passes put own paths first while keeping stored order inside each group: for a, b, c with
  // b held by an earlier collection, the visits are a, c, b.
  for (const bool own : {true, false})
    for (std::size_t j = 0; j < collection.paths.size(); ++j) {
      // This test comes before the word search so that each listing is searched in one pass only,
      // not in both.
      if (index.own(position, j) != own) continue;
      if (!all && !fileMatches(collection.paths[j], index.note(index.id(position, j)), needle))
        continue;
      visit(j, own);
    }
}

std::vector<std::string> visibleWith(const ShootCollections& shoot, const ShootIndex& index,
                                     const FootageCollection& collection, const ShootNotes& notes,
                                     std::string_view needle) {
  std::vector<std::string> out;
  if (const auto position = positionOf(shoot, index, collection)) {
    forVisible(index, *position, collection, needle,
               [&](std::size_t j, bool) { out.push_back(collection.paths[j]); });
    return out;
  }
  // A collection the index does not know: none of its paths is its own.
  for (const std::string& path : collection.paths)
    if (pathMatches(path, collection, notes, needle)) out.push_back(path);
  return out;
}

}  // namespace

// Making a pattern generator costs about a millisecond: each locale's pattern is made once.
std::string localDate(Date date, const char* skeleton) {
  static std::mutex mutex;
  static std::map<std::string, std::string> patterns;
  // The default locale is read on each call, so a change of locale takes effect at the next call,
  // under its own key such as "en_US|MMMd".
  const icu::Locale locale = icu::Locale::getDefault();
  const std::string key = std::string(locale.getName()) + "|" + skeleton;
  std::string pattern;
  {
    // The lock covers only the lookup, so the slow generator is made outside it. Two threads may
    // then build the same pattern at once, and emplace keeps whichever was stored first.
    std::lock_guard lock(mutex);
    if (const auto it = patterns.find(key); it != patterns.end()) pattern = it->second;
  }
  if (pattern.empty()) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    // On failure the skeleton itself serves as the pattern, with en_US. Nothing is cached, so a
    // later call tries the generator again.
    if (U_FAILURE(status)) return formatDate(date, skeleton, {}, "en_US");
    const icu::UnicodeString best = generator->getBestPattern(skeleton, status);
    if (U_FAILURE(status)) return formatDate(date, skeleton, {}, "en_US");
    best.toUTF8String(pattern);
    std::lock_guard lock(mutex);
    patterns.emplace(key, pattern);
  }
  return formatDate(date, pattern, {}, locale.getName());
}

ShootNotes shootNotes(const ShootCollections& shoot, std::vector<FileNote> catalog) {
  // The views point into shoot's own path strings, which stay put for the length of this call.
  std::unordered_set<std::string_view> wanted;
  for (const FootageCollection& c : shoot.collections)
    for (const std::string& path : c.paths) wanted.insert(path);
  ShootNotes notes;
  for (FileNote& note : catalog)
    if (wanted.count(note.path)) {
      // The key is copied before the note is moved, so it doesn't depend on a moved-from object.
      // try_emplace leaves a later note for the same path unused, which is how the first one wins.
      std::string path = note.path;
      notes.try_emplace(std::move(path), std::move(note));
    }
  return notes;
}

// Numbers paths in order of first appearance. For collections [a, b] and [b, c], ids_ becomes [0,
// 1] and [1, 2], own_ becomes [1, 1] and [0, 1], and firstOf_ becomes [0, 0, 1].
ShootIndex::ShootIndex(const ShootCollections& shoot, const ShootNotes& notes) {
  ids_.resize(shoot.collections.size());
  own_.resize(shoot.collections.size());
  for (std::size_t i = 0; i < shoot.collections.size(); ++i) {
    const std::vector<std::string>& paths = shoot.collections[i].paths;
    ids_[i].reserve(paths.size());
    own_[i].reserve(paths.size());
    for (const std::string& path : paths) {
      // The next number is the size of notes_, so notes_ and firstOf_ must each grow by exactly
      // one for each fresh path.
      const auto [it, fresh] = idOf_.try_emplace(path, static_cast<std::uint32_t>(notes_.size()));
      if (fresh) {
        firstOf_.push_back(i);
        const auto note = notes.find(path);
        // Keeps a pointer to the map's element. Adding to notes leaves it valid, but erasing that
        // note or destroying the map does not.
        notes_.push_back(note == notes.end() ? nullptr : &note->second);
      }
      ids_[i].push_back(it->second);
      // A path listed twice in one collection is own at its first listing only.
      own_[i].push_back(fresh ? 1 : 0);
    }
  }
}

std::optional<std::size_t> ShootIndex::firstHolder(std::string_view path) const {
  // Hash and std::equal_to<> are both transparent, so the view is looked up without building a
  // string.
  const auto it = idOf_.find(path);
  if (it == idOf_.end()) return std::nullopt;
  return firstOf_[it->second];
}

std::string shootTitle(const SortedShootRef& ref) {
  // A title that is set is used as it is, even when empty.
  if (ref.title) return *ref.title;
  const std::string last(lastComponent(ref.folder));
  static const std::optional<Regex> leadingDate = Regex::make("^\\d{4}-\\d{2}-\\d{2}\\s*");
  if (leadingDate) {
    // The pattern is anchored at the start, so the match's length is also where the rest begins:
    // "2024-05-01 Rome" gives "Rome". For "2024-05-01" alone nothing would be left, so the whole
    // component is returned.
    if (const auto date = leadingDate->firstGroup(last, 0)) {
      const std::string rest = last.substr(date->size());
      if (!rest.empty()) return rest;
    }
  }
  return last;
}

std::string searchNeedle(std::string_view query) {
  std::string_view text = query;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // Lower-casing here is what lets contains fold only the text. Blanks inside the query stay: "
  // Red Car " becomes "red car".
  return lowercased(text);
}

// Applies the same test as forVisible but finds the note by path. The two must change together, or
// visibleCollections could list a collection whose visible paths come out empty.
bool pathMatches(const std::string& path, const FootageCollection& collection,
                 const ShootNotes& notes, std::string_view needle) {
  if (needle.empty() || contains(collection.name, needle)) return true;
  const auto note = notes.find(path);
  return fileMatches(path, note == notes.end() ? nullptr : &note->second, needle);
}

std::vector<std::string> visiblePaths(const ShootCollections& shoot, const ShootIndex& index,
                                      const FootageCollection& collection, const ShootNotes& notes,
                                      std::string_view needle) {
  return visibleWith(shoot, index, collection, notes, needle);
}

std::vector<std::string> visiblePaths(const ShootCollections& shoot,
                                      const FootageCollection& collection, const ShootNotes& notes,
                                      std::string_view needle) {
  // The temporary index lives until the call returns, and the result holds copies of the paths, so
  // nothing points back into it.
  return visiblePaths(shoot, ShootIndex(shoot, notes), collection, notes, needle);
}

std::vector<FootageCollection> visibleCollections(const ShootCollections& shoot,
                                                  const ShootNotes& notes,
                                                  std::string_view needle) {
  std::vector<FootageCollection> out;
  // any_of is false for an empty range, so a collection without paths is left out even when the
  // needle is empty.
  for (const FootageCollection& c : shoot.collections)
    if (std::any_of(c.paths.begin(), c.paths.end(),
                    [&](const std::string& p) { return pathMatches(p, c, notes, needle); }))
      out.push_back(c);
  return out;
}

std::vector<std::string> visibleOrder(const ShootCollections& shoot, const ShootIndex& index,
                                      const ShootNotes& notes, std::string_view needle) {
  // A different count shows that the index belongs to another set of collections. The other
  // overload builds a fresh index whose count matches, so this happens at most once. Equal counts
  // are taken as a match, so the caller must still pass the right index.
  if (index.collectionCount() != shoot.collections.size())
    return visibleOrder(shoot, notes, needle);
  std::vector<std::string> order;
  // Own flags can't replace these marks. A path hidden in its first collection may show in a later
  // one whose name matches the needle, and it must be listed there.
  std::vector<char> shown(index.pathCount(), 0);
  for (std::size_t i = 0; i < shoot.collections.size(); ++i) {
    const FootageCollection& c = shoot.collections[i];
    forVisible(index, i, c, needle, [&](std::size_t j, bool) {
      char& seen = shown[index.id(i, j)];
      if (!seen) order.push_back(c.paths[j]);
      seen = 1;
    });
  }
  return order;
}

std::vector<std::string> visibleOrder(const ShootCollections& shoot, const ShootNotes& notes,
                                      std::string_view needle) {
  return visibleOrder(shoot, ShootIndex(shoot, notes), notes, needle);
}

std::set<std::string> clicked(std::set<std::string> checked, const std::vector<std::string>& order,
                              const std::optional<std::string>& lastClicked,
                              const std::string& path, bool extend) {
  if (extend && lastClicked) {
    const auto from = std::find(order.begin(), order.end(), *lastClicked);
    const auto to = std::find(order.begin(), order.end(), path);
    // If the last click has been filtered out since, there is no range to span and the click falls
    // back to a plain toggle.
    if (from != order.end() && to != order.end()) {
      // The last click may lie on either side of path. With order a, b, c, d, a last click on d
      // and path b, the range is b to d. The range only adds checks; it doesn't clear any.
      const auto [low, high] = std::minmax(from, to);
      checked.insert(low, high + 1);
      return checked;
    }
  }
  // erase returns 0 when path was not checked, and only then is it inserted.
  if (!checked.erase(path)) checked.insert(path);
  return checked;
}

std::set<std::string> toggled(std::set<std::string> checked,
                              const std::vector<std::string>& visible) {
  // Decided once, before the loop changes the set. An empty visible list counts as all checked,
  // but the loop then has nothing to do. Checks on paths outside visible are kept.
  const bool all = std::all_of(visible.begin(), visible.end(),
                               [&](const std::string& p) { return checked.count(p) > 0; });
  for (const std::string& path : visible) {
    if (all)
      checked.erase(path);
    else
      checked.insert(path);
  }
  return checked;
}

std::vector<std::string> checkedInOrder(const std::set<std::string>& checked,
                                        const std::vector<std::string>& order) {
  std::vector<std::string> out;
  // Remembers which checked paths were already listed, so that the second loop adds only those the
  // order doesn't contain.
  std::set<std::string> shown;
  for (const std::string& path : order)
    if (checked.count(path)) {
      out.push_back(path);
      shown.insert(path);
    }
  // A set keeps byte order, which is the plain string order of UTF-8 text.
  for (const std::string& path : checked)
    if (!shown.count(path)) out.push_back(path);
  return out;
}

std::pair<std::string, std::optional<std::string>> nameParts(const FootageCollection& collection) {
  if (startsWith(collection.id, "trip-")) {
    // Looks for a comma, a three-letter capitalized word and a digit, then runs to the end. In
    // "Rome, Italy, Mar 3", ", Italy" doesn't fit because a letter follows "Ita", so the name is
    // "Rome, Italy".
    static const std::optional<Regex> dates = Regex::make(", [A-Z][a-z]{2} \\d.*$");
    if (dates)
      if (const auto match = dates->firstGroup(collection.name, 0)) {
        const std::string name = collection.name.substr(0, collection.name.size() - match->size());
        // Drops the comma and space that the match begins with.
        return {name, match->substr(2)};
      }
  }
  return {collection.name, std::nullopt};
}

double shootSeconds(const std::vector<std::string>& paths, const ShootNotes& notes) {
  double total = 0;
  // Files without a note or a length add nothing. A path given twice is added twice, so callers
  // who want each file once pass distinct paths.
  for (const std::string& path : paths)
    if (const FileNote* note = noteOf(notes, path); note && note->seconds) total += *note->seconds;
  return total;
}

std::string clockText(double seconds) {
  // Rounding comes before the split into units, so that seconds never show as 60: 59.6 gives
  // "1:00", and 3599.5 gives "1:00:00".
  const long long s = std::llround(seconds);
  char text[48];
  if (s < 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  return text;
}

std::string awayLine(const SortedShootRef& ref, const std::string& title) {
  if (!ref.folder.empty())
    return "They're still in " + std::string(lastComponent(ref.folder)) + " on " +
           listPhrase(ref.labels) + ".";
  // Only a list holding exactly this one label drops the "on" part. With a drive beside it, both
  // are named.
  if (ref.labels == std::vector<std::string>{"this computer"})
    return "They're still in " + title + ".";
  return "They're still in " + title + " on " + listPhrase(ref.labels) + ".";
}

std::string headline(const ShootCollections& shoot, const ShootNotes& notes, Date now) {
  return headline(shoot.allPaths().size(), notes, now);
}

std::string headline(std::size_t items, const ShootNotes& notes, Date now) {
  std::vector<std::string> parts;
  std::optional<Date> first;
  std::map<std::string, int> cameras;
  for (const auto& [path, note] : notes) {
    // A file without a date taken counts by its modification date. The map has no fixed order, but
    // neither the earliest date nor the camera counts depend on it.
    const Date date = note.taken.value_or(note.modified);
    if (!first || date < *first) first = date;
    if (note.camera) ++cameras[*note.camera];
  }
  if (first) {
    const bool thisYear = formatDate(*first, "y", {}) == formatDate(now, "y", {});
    parts.push_back(localDate(*first, thisYear ? "MMMd" : "yMMMd"));
  }
  if (!cameras.empty()) {
    std::vector<std::pair<std::string, int>> byCount(cameras.begin(), cameras.end());
    // The pairs come from a sorted map and the sort is stable, so cameras with equal counts stay
    // in name order. Counts of A 3, B 5 and C 3 give "B, A and 1 more".
    std::stable_sort(byCount.begin(), byCount.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (byCount.size() <= 2) {
      std::vector<std::string> names;
      for (const auto& [name, count] : byCount) names.push_back(name);
      parts.push_back(listPhrase(names));
    } else {
      parts.push_back(byCount[0].first + ", " + byCount[1].first + " and " +
                      std::to_string(byCount.size() - 2) + " more");
    }
  }
  // The total comes from the caller, not from notes, so files without a note are counted too.
  parts.push_back(items == 1 ? "1 item" : groupedNumber(static_cast<long long>(items)) + " items");
  std::string line;
  for (const std::string& part : parts) line += (line.empty() ? "" : " · ") + part;
  return uppercased(line);
}

std::string rowSummary(const ShootCollections& shoot, const FootageCollection& collection,
                       const ShootNotes& notes, std::string_view needle) {
  return rowSummary(shoot, ShootIndex(shoot, notes), collection, notes, needle);
}

std::string rowSummary(const ShootCollections& shoot, const ShootIndex& index,
                       const FootageCollection& collection, const ShootNotes& notes,
                       std::string_view needle) {
  std::size_t clips = 0, photos = 0;
  double seconds = 0;
  // A file without a note counts as a photo, and a clip of unknown length counts with 0 seconds.
  auto count = [&](const FileNote* note) {
    if (note && note->kind == FileNote::Kind::clip) {
      ++clips;
      seconds += note->seconds.value_or(0);
    } else {
      ++photos;
    }
  };
  if (const auto position = positionOf(shoot, index, collection)) {
    // Takes notes by number from the index, which avoids copying paths and looking each one up by
    // name.
    forVisible(index, *position, collection, needle,
               [&](std::size_t j, bool) { count(index.note(index.id(*position, j))); });
  } else {
    for (const std::string& path : visibleWith(shoot, index, collection, notes, needle))
      count(noteOf(notes, path));
  }
  const std::size_t visible = clips + photos;
  // The total appears only when the search hides something, and the noun then follows the total:
  // one visible photo out of 10 reads "1 of 10 photos".
  const std::string of = !needle.empty() && visible < collection.paths.size()
                             ? " of " + std::to_string(collection.paths.size())
                             : std::string();
  std::vector<std::string> parts;
  if (clips > 0)
    parts.push_back(std::to_string(clips) + of + (clips == 1 && of.empty() ? " clip" : " clips") +
                    " · " + clockText(seconds));
  if (photos > 0) {
    // The total is written once, after the first kind shown. With 2 clips and 1 photo visible out
    // of 10 files, the row reads "2 of 10 clips · 1:03, 1 photo".
    const std::string photoOf = clips == 0 ? of : std::string();
    parts.push_back(std::to_string(photos) + photoOf +
                    (photos == 1 && photoOf.empty() ? " photo" : " photos"));
  }
  std::string line;
  for (const std::string& part : parts) line += (line.empty() ? "" : ", ") + part;
  return line;
}

std::string checkedSummary(const std::set<std::string>& checked, const ShootNotes& notes) {
  int clips = 0, photos = 0;
  for (const std::string& path : checked) (isClip(notes, path) ? clips : photos)++;
  std::vector<std::string> parts;
  if (clips > 0) parts.push_back(clips == 1 ? "1 clip" : std::to_string(clips) + " clips");
  if (photos > 0) parts.push_back(photos == 1 ? "1 photo" : std::to_string(photos) + " photos");
  std::string line;
  for (const std::string& part : parts) line += (line.empty() ? "" : ", ") + part;
  return line;
}

std::string checkedDetail(const std::set<std::string>& checked, const ShootCollections& shoot,
                          const ShootNotes& notes) {
  return checkedDetail(checked, ShootIndex(shoot, notes), notes);
}

std::string checkedDetail(const std::set<std::string>& checked, const ShootIndex& index,
                          const ShootNotes& notes) {
  std::vector<std::string> parts;
  const double seconds =
      shootSeconds(std::vector<std::string>(checked.begin(), checked.end()), notes);
  if (seconds > 0) parts.push_back(clockText(seconds) + " of footage");
  // Each file counts for the first collection that holds it, even if it was checked in another
  // row. A path that no collection holds adds no row.
  std::set<std::size_t> rows;
  for (const std::string& path : checked)
    if (const auto holder = index.firstHolder(path)) rows.insert(*holder);
  parts.push_back(rows.size() == 1 ? "from 1 row"
                                   : "from " + std::to_string(rows.size()) + " rows");
  return parts.size() == 1 ? parts[0] : parts[0] + " · " + parts[1];
}

std::string exportFileName(const std::string& title, bool xmeml) {
  std::string name = title + ", sorted";
  // Replaces single bytes, which is sound for UTF-8 because these three characters never occur
  // inside a longer sequence. "A/B: day 1" becomes "A-B- day 1, sorted".
  for (char& c : name)
    if (c == '/' || c == ':' || c == '\\') c = '-';
  return name + (xmeml ? ".xml" : ".fcpxml");
}

}  // namespace vessik::app
