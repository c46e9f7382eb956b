/*
 * Finds trips by time: notes with a capture date are sorted, cut into runs wherever more than a
 * day passes between neighbours, and short runs are dropped. A run then takes in undated files
 * whose file-name key equals its own most common one, and is named after a place or after phrases
 * in its file names, or else by its dates alone. Tally does the counting for places, phrases and
 * name keys, and settles which one wins when counts are equal.
 */
#include "engine/collections/trips.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <set>
#include <unordered_map>

#include "engine/backup/camera/file_names.hpp"
#include "engine/collections/calendar_day.hpp"
#include "engine/collections/code_points.hpp"
#include "engine/collections/collection_codes.hpp"
#include "engine/collections/date_range.hpp"
#include "engine/collections/footage_guess.hpp"
#include "engine/collections/plain_order.hpp"
#include "engine/core/text.hpp"
#include "engine/notes/file_note.hpp"

namespace vessik::Collections {

namespace {

// In seconds, between one capture and the next and not over the whole trip, so a run with
// something taken every day can last for weeks. A pause of exactly this length does not end it.
constexpr double longestPause = 86400;
constexpr std::size_t fewestRunNotes = 10;
constexpr double wholeFolderShare = 0.8;
// Share of a run's notes that must have the same name key before undated files may join through
// it.
constexpr double labelShare = 0.3;
// Share of a run's notes that a place or phrase needs to appear in the trip's name.
constexpr double wordsShare = 0.15;
constexpr std::size_t mostPhrases = 2;
constexpr std::size_t fewestPhraseLetters = 4;
constexpr std::size_t fewestKeyLetters = 5;
constexpr std::size_t mostKeyWords = 3;

bool isMark(UChar32 c) {
  const int8_t type = u_charType(c);
  return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
}

bool isNumeric(UChar32 c) {
  // Wider than u_isdigit: characters such as "½" or "Ⅷ" count too, so fileNameKey keeps them
  // inside a piece without taking them for letters.
  const int8_t type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

std::size_t letterCount(std::string_view text) {
  std::size_t count = 0;
  for (const CodePoint& c : codePoints(text)) count += u_isalpha(c.value) ? 1 : 0;
  return count;
}

bool hasFlag(const FileNote& note, std::string_view flag) {
  return std::find(note.flags.begin(), note.flags.end(), flag) != note.flags.end();
}

// Counts texts under a key and settles the winner: most counted, then the smallest key in plain
// string order. Each key keeps the spelling it was first seen in.
class Tally {
 public:
  void add(const std::string& spelling, const std::string& key) {
    auto [it, fresh] = entries_.try_emplace(key, Entry{spelling, 0});
    ++it->second.count;
  }
  struct Entry {
    std::string spelling;
    std::size_t count;
  };
  /// Entries by count, most first; equal counts in plain order of the key.
  std::vector<std::pair<std::string, Entry>> ranked() const {
    std::vector<std::pair<std::string, Entry>> out(entries_.begin(), entries_.end());
    // The copy starts in the map's key order, and a stable sort is what preserves that order among
    // equal counts.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.second.count > b.second.count; });
    return out;
  }

 private:
  std::map<std::string, Entry> entries_;  // keys in plain order (composed, code point order)
};

// A name part without a trailing number and the underscores and white space before it.
std::string_view withoutTrailingNumber(std::string_view part) {
  const auto points = codePoints(part);
  std::size_t end = points.size();
  std::size_t digits = 0;
  while (end > 0 && u_isdigit(points[end - 1].value)) {
    --end;
    ++digits;
  }
  if (digits == 0) return part;
  while (end > 0 && (points[end - 1].value == '_' || u_isUWhiteSpace(points[end - 1].value))) {
    --end;
  }
  // "Harbour walk_012" becomes "Harbour walk", and a part made up of digits alone becomes empty.
  // The cut falls at the end of a whole code point, so no UTF-8 sequence is split.
  return part.substr(0, end == 0 ? 0 : points[end - 1].offset + points[end - 1].length);
}

std::string_view trimSpacesAndTabs(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// "^\d{4}-\d{2}-\d{2}" with Unicode digits.
bool beginsWithDate(std::string_view text) {
  const auto points = codePoints(text);
  static constexpr std::string_view shape = "dddd-dd-dd";
  if (points.size() < shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const bool ok = shape[i] == 'd' ? u_isdigit(points[i].value) : points[i].value == '-';
    if (!ok) return false;
  }
  return true;
}

bool isPhrase(std::string_view part) {
  if (letterCount(part) < fewestPhraseLetters) return false;
  const auto points = codePoints(part);
  // Asking for one lower-case letter rejects all-capital prefixes such as "DSCF", which has enough
  // letters to pass the test above.
  const bool lower = std::any_of(points.begin(), points.end(),
                                 [](const CodePoint& c) { return u_islower(c.value); });
  return lower && !beginsWithDate(part);
}

std::vector<std::string_view> splitAtDash(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  // The spaces are part of the separator: "Lisbon - Tram 28" gives two parts, while "well-known"
  // stays whole.
  for (std::size_t at; (at = text.find(" - ", from)) != std::string_view::npos; from = at + 3) {
    parts.push_back(text.substr(from, at - from));
  }
  parts.push_back(text.substr(from));
  return parts;
}

std::optional<std::string> tripWords(const std::vector<const FileNote*>& run) {
  // Not rounded, so a run of 10 needs 1.5, which in practice means 2 notes.
  const double needed = wordsShare * static_cast<double>(run.size());

  Tally places;
  for (const FileNote* note : run) {
    if (note->place) places.add(*note->place, plainKey(*note->place));
  }
  if (auto ranked = places.ranked(); !ranked.empty()) {
    // A place with enough notes wins even over more frequent phrases. If the top place falls
    // short, so do the others, and the phrases get their turn.
    if (static_cast<double>(ranked.front().second.count) >= needed) {
      return ranked.front().second.spelling;
    }
  }

  Tally phrases;
  for (const FileNote* note : run) {
    // Limits each phrase to one count per note: "Tram - Tram 2" loses its number, gives the key
    // "tram" twice and is counted once.
    std::set<std::string> seen;
    const std::string stem = splitFileName(note->name).stem;
    for (std::string_view part : splitAtDash(stem)) {
      const std::string_view phrase = trimSpacesAndTabs(withoutTrailingNumber(part));
      if (!isPhrase(phrase)) continue;
      const std::string key = plainKey(lowercased(phrase));
      if (seen.insert(key).second) phrases.add(std::string(phrase), key);
    }
  }
  std::vector<std::pair<std::string, std::size_t>> kept;  // spelling, count
  for (const auto& [key, entry] : phrases.ranked()) {
    if (static_cast<double>(entry.count) >= needed) kept.emplace_back(entry.spelling, entry.count);
  }
  // Equal counts by the phrase as kept, in plain string order.
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second > b.second;
    return plainLess(a.first, b.first);
  });
  if (kept.empty()) return std::nullopt;
  std::string words = kept[0].first;
  for (std::size_t i = 1; i < kept.size() && i < mostPhrases; ++i) words += " and " + kept[i].first;
  return words;
}

// The first character of the first date's short month name in the user's locale, upper-cased,
// then the day with two digits: a trip that begins on 9 March is M09 in English.
std::string dateCode(Date first) {
  const std::string month = formatDate(first, "MMM", {}, currentLocaleName());
  std::string code;
  if (auto points = codePoints(month); !points.empty()) {
    code = uppercased(month.substr(points[0].offset, points[0].length));
  }
  char day[8];
  std::snprintf(day, sizeof day, "%02d", calendarDay(first).day);
  return code + day;
}

// Carries the path's plain form along, so that sorting need not compose it again at each
// comparison.
struct PreparedNote {
  const FileNote* note;
  std::string pathKey;
};

}  // namespace

// Takes the first three pieces of the name that contain a letter: "Lisbon_Tram-0042 final.mov"
// gives "lisbon tram final". Files numbered in sequence therefore share a key. There is none for
// fewer than two such pieces, as in "IMG_0042".
std::optional<std::string> fileNameKey(std::string_view fileName) {
  // Composed before splitting, so that equivalent spellings of a name lead to the same key.
  const std::string stem = nfc(splitFileName(fileName).stem);
  std::vector<std::string> words;
  std::string piece;
  bool pieceHasLetter = false;
  const auto finishPiece = [&] {
    if (!piece.empty() && pieceHasLetter) words.push_back(piece);
    piece.clear();
    pieceHasLetter = false;
  };
  for (const CodePoint& c : codePoints(stem)) {
    // Combining marks stay with the character they follow.
    if (u_isalnum(c.value) || isNumeric(c.value) || (isMark(c.value) && !piece.empty())) {
      piece.append(stem, c.offset, c.length);
      // A digit passes the test above but must not count as a letter here, or counters such as
      // "0042" would become words.
      if (!isNumeric(c.value) && !isMark(c.value)) pieceHasLetter = true;
    } else {
      finishPiece();
    }
    // The third word completes the key, so the rest of the name cannot change it.
    if (words.size() == mostKeyWords) break;
  }
  // Closes the piece that runs up to the end of the name, since no separator did so.
  if (words.size() < mostKeyWords) finishPiece();
  if (words.size() < 2) return std::nullopt;
  if (words.size() > mostKeyWords) words.resize(mostKeyWords);
  std::size_t letters = 0;
  for (const auto& word : words) letters += letterCount(word);
  // Counted over all the words together: "A1_B2" has two words but only two letters, too few to
  // link files by.
  if (letters < fewestKeyLetters) return std::nullopt;
  std::string key = words[0];
  for (std::size_t i = 1; i < words.size(); ++i) key += " " + words[i];
  return lowercased(key);
}

std::optional<std::string> tripName(const std::vector<FileNote>& run) {
  std::vector<const FileNote*> pointers;
  pointers.reserve(run.size());
  for (const auto& note : run) pointers.push_back(&note);
  return tripWords(pointers);
}

std::vector<Trip> trips(const std::vector<FileNote>& notes, Date reference) {
  std::vector<PreparedNote> dated;
  std::vector<std::pair<const FileNote*, std::optional<std::string>>> undated;  // with their key
  for (const auto& note : notes) {
    // Applies to dated and undated notes alike, so such a file neither extends a run nor joins one
    // by its name.
    if (isScreenshot(note) || hasFlag(note, "empty file")) continue;
    if (note.taken) {
      dated.push_back({&note, plainKey(note.path)});
    } else {
      // Worked out once per note, as it is compared again for each run that has a label.
      undated.emplace_back(&note, fileNameKey(note.name));
    }
  }
  std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) {
    // Equal capture times fall back to the path, so the order within a run does not depend on how
    // the notes were listed.
    if (*a.note->taken != *b.note->taken) return *a.note->taken < *b.note->taken;
    return a.pathKey < b.pathKey;
  });

  std::vector<std::vector<const FileNote*>> runs;
  for (const auto& [note, key] : dated) {
    // The list is sorted, so the last note of the last run is the one taken just before this note.
    if (runs.empty() ||
        note->taken->secondsSince1970 - runs.back().back()->taken->secondsSince1970 >
            longestPause) {
      runs.emplace_back();
    }
    runs.back().push_back(note);
  }
  std::erase_if(runs, [](const auto& run) { return run.size() < fewestRunNotes; });
  if (runs.empty()) return {};
  // A single run that makes up nearly all dated notes is the folder itself, not a trip within it:
  // 90 of 100 gives no trips, 70 of 100 gives one. Notes from dropped short runs still count in
  // the total, and with two or more runs the share plays no part.
  if (runs.size() == 1 && static_cast<double>(runs.front().size()) >=
                              wholeFolderShare * static_cast<double>(dated.size())) {
    return {};
  }

  std::vector<Trip> out;
  // Runs were built in ascending time, so walking them backwards puts the newest trip first.
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    Tally keys;
    for (const FileNote* note : *run) {
      if (auto key = fileNameKey(note->name)) keys.add(*key, plainKey(*key));
    }
    std::optional<std::string> label;
    // Notes without a key still count in the run's size: in a run of 20, 6 must share the key,
    // however few have one.
    if (auto ranked = keys.ranked();
        !ranked.empty() && static_cast<double>(ranked.front().second.count) >=
                               labelShare * static_cast<double>(run->size())) {
      label = ranked.front().second.spelling;
    }

    // The sort makes front and back the earliest and latest capture, and no run is empty after the
    // length filter.
    const Date first = *run->front()->taken;
    const Date last = *run->back()->taken;
    std::vector<std::string> paths;
    for (const FileNote* note : *run) paths.push_back(note->path);
    if (label) {
      for (const auto& [note, key] : undated) {
        // A matched file stays in undated, so when two runs have the same label it joins both
        // trips.
        if (key && plainEqual(*key, *label)) paths.push_back(note->path);
      }
    }

    Trip trip;
    trip.id = "trip-" + formatDate(first, "yyyy-MM-dd");
    const std::string range = rangeText(first, last, reference);
    if (auto words = tripWords(*run)) {
      // The ", " before the range matters: applySuggestedName takes the part of a name before it
      // as the base of the code.
      trip.name = *words + ", " + range;
      // No codes are passed as taken, so two trips to the same place can come out of here with the
      // same code.
      trip.code = makeCode(*words, {});
    } else {
      trip.name = range;
      trip.code = dateCode(first);
    }
    // Needed because the dated paths stand in time order with the undated ones behind them.
    sortPlain(paths);
    trip.paths = std::move(paths);
    out.push_back(std::move(trip));
  }
  return out;
}

}  // namespace vessik::Collections
