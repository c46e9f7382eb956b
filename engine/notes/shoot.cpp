/*
 * Groups file notes into days and works out what each day holds. shoots() keys the notes by local
 * date and hands the groups to the Shoot constructor, which sorts them and fills the totals in one
 * pass. The counts, title, clip length and hash are then derived from those fields when asked.
 * Strings are compared by their NFC form throughout the tallies but shown in the first spelling
 * met, so the sorting of the notes has to come before the counting.
 */
#include "engine/notes/shoot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/locale_text.hpp"
#include "engine/core/sha256.hpp"
#include "engine/core/text.hpp"

namespace vessik {

namespace {

/// Whole-number truncation that stays defined for values no clip can have.
long long truncated(double value) {
  // Casting NaN or infinity to a whole number is undefined, and clamp would let NaN through. The
  // limit stays below the largest long long, about 9.22e18.
  if (!std::isfinite(value)) return 0;
  constexpr double limit = 9.0e18;
  return static_cast<long long>(std::clamp(value, -limit, limit));
}

std::string formatG(double value, const char* suffix) {
  char buffer[64];
  // %g drops trailing zeros, so 2.0 gives "2" and 1.5 gives "1.5".
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return std::string(buffer) + suffix;
}

double roundedToTenths(double value) { return std::round(value * 10) / 10; }

/// Orders distinct keys by count descending, then plain string order; keys are NFC forms.
template <class Entry>
void sortByCountThenName(std::vector<Entry>& entries) {
  // Since no two keys are equal, no two entries tie, and the order is fixed although std::sort is
  // not stable.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.count != b.count) return a.count > b.count;
    return a.key < b.key;
  });
}

struct SpellingTally {
  std::string key;   // NFC form: canonically equivalent strings count together
  std::string text;  // the first spelling met
  int count = 0;
};

}  // namespace

bool byDateThenName(Date dateA, std::string_view keyA, Date dateB, std::string_view keyB) {
  if (dateA != dateB) return dateA < dateB;
  return plainLess(keyA, keyB);
}

namespace LibraryNotes {

// A list of "b", "a", "b" gives "b", "a". Spellings that differ only in Unicode composition make
// one entry.
std::vector<std::string> mostCommonFirst(const std::vector<std::string>& list) {
  std::unordered_map<std::string, std::size_t> index;
  std::vector<SpellingTally> tallies;
  for (const auto& text : list) {
    std::string key = nfc(text);
    // The size before the push is the index the new tally will get; for a known key the stored
    // index stays. The map keeps its own copy of key, so the tally may take it by move.
    auto [it, added] = index.try_emplace(key, tallies.size());
    if (added) tallies.push_back(SpellingTally{std::move(key), text, 0});
    ++tallies[it->second].count;
  }
  sortByCountThenName(tallies);
  std::vector<std::string> out;
  out.reserve(tallies.size());
  for (auto& tally : tallies) out.push_back(std::move(tally.text));
  return out;
}

std::vector<Shoot> shoots(const std::vector<FileNote>& notes) {
  std::map<std::string, std::vector<FileNote>> groups;
  // The zone is read once per call: the days follow the zone current now.
  const std::string zone = currentZoneId();
  for (const auto& note : notes) {
    groups[formatDate(note.date(), "yyyy-MM-dd", zone)].push_back(note);
  }
  std::vector<Shoot> out = Shoot::fromGroups(std::move(groups));
  // With year, month and day at fixed width, plain string order is also date order.
  std::sort(out.begin(), out.end(),
            [](const Shoot& a, const Shoot& b) { return plainLess(a.id, b.id); });
  return out;
}

}  // namespace LibraryNotes

// Each total is taken from the sorted notes member, because dayNotes holds only moved-from notes
// after the sort.
Shoot::Shoot(std::string dayKey, std::vector<FileNote> dayNotes) : id(std::move(dayKey)) {
  // Sort once with the NFC path computed per note, not per comparison.
  std::vector<std::pair<std::string, std::size_t>> order;
  order.reserve(dayNotes.size());
  for (std::size_t i = 0; i < dayNotes.size(); ++i) order.emplace_back(nfc(dayNotes[i].path), i);
  std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
    const Date da = dayNotes[a.second].date();
    const Date db = dayNotes[b.second].date();
    if (da != db) return da < db;
    if (a.first != b.first) return a.first < b.first;
    // Notes with the same date and path keep the order they came in.
    return a.second < b.second;
  });
  notes.reserve(dayNotes.size());
  for (const auto& [key, i] : order) notes.push_back(std::move(dayNotes[i]));

  std::unordered_map<std::string, std::size_t> labelIndex;
  std::vector<SpellingTally> labels;
  std::vector<std::string> places;
  std::vector<std::string> cameraNames;
  std::vector<std::string> texts;
  double seconds = 0;
  long long faceSum = 0;
  for (const auto& note : notes) {
    // Starts afresh for each note, so a label that a file carries twice still counts as one file.
    std::unordered_set<std::string> seen;
    for (const auto& label : note.labels) {
      std::string key = nfc(label.name);
      if (!seen.insert(key).second) continue;
      auto [it, added] = labelIndex.try_emplace(key, labels.size());
      if (added) labels.push_back(SpellingTally{std::move(key), label.name, 0});
      ++labels[it->second].count;
    }
    if (note.place) places.push_back(*note.place);
    if (note.camera) cameraNames.push_back(*note.camera);
    // Texts have no such filter: one that stands twice in a note counts twice.
    texts.insert(texts.end(), note.text.begin(), note.text.end());
    faceSum += note.faces;
    if (!note.flags.empty()) ++flagged;
    if (note.seconds) seconds += *note.seconds;
  }
  sortByCountThenName(labels);
  for (auto& tally : labels) labelCounts.push_back(Count{std::move(tally.text), tally.count});
  auto commonPlaces = LibraryNotes::mostCommonFirst(places);
  // When two places are equally common, the one first in plain string order wins.
  if (!commonPlaces.empty()) place = commonPlaces.front();
  cameras = LibraryNotes::mostCommonFirst(cameraNames);
  words = LibraryNotes::mostCommonFirst(texts);
  if (!notes.empty()) {
    first = notes.front().date();
    last = notes.back().date();
  }
  // The sum is rounded, not each clip: three clips of 0.4 s make 1.2 and so 1 s, where rounding
  // each would give 0.
  clipSeconds = std::round(seconds);
  // A hand-edited catalog can hold any face counts; the sum must stay an int.
  faces = static_cast<int>(std::clamp<long long>(faceSum, std::numeric_limits<int>::min(),
                                                 std::numeric_limits<int>::max()));
}

std::vector<Shoot> Shoot::fromGroups(std::map<std::string, std::vector<FileNote>> groups) {
  std::vector<Shoot> out;
  out.reserve(groups.size());
  // The key of a map entry is const and is copied; the notes are moved, as the groups were taken
  // by value.
  for (auto& [key, dayNotes] : groups) out.emplace_back(key, std::move(dayNotes));
  return out;
}

int Shoot::photoCount() const {
  return static_cast<int>(std::count_if(notes.begin(), notes.end(), [](const FileNote& n) {
    return n.kind == FileNote::Kind::photo;
  }));
}

int Shoot::clipCount() const {
  return static_cast<int>(std::count_if(notes.begin(), notes.end(), [](const FileNote& n) {
    return n.kind == FileNote::Kind::clip;
  }));
}

std::optional<std::string> Shoot::clipLength() const {
  const double s = clipSeconds;
  // Written as a negation so that NaN ends here too.
  if (!(s > 0)) return std::nullopt;
  if (s < 90) return std::to_string(truncated(s)) + " s";
  // 89 s stays "89 s", 90 s becomes "1.5 min", and 5400 s becomes "1.5 h".
  if (s < 5400) return formatG(roundedToTenths(s / 60), " min");
  return formatG(roundedToTenths(s / 3600), " h");
}

std::string Shoot::title() const { return place ? id + " · " + *place : id; }

// Paths, first and last are left out on purpose of the hashed text, which holds only the pieces
// added below. Changing their order or format changes the hash of days whose content is the same.
std::string Shoot::summaryHash() const {
  std::string text = id;
  auto add = [&text](std::string_view piece) {
    text += '|';
    text += piece;
  };
  // A day without a place still adds its separator, so the pieces after it keep their position.
  add(place.value_or(""));
  add(std::to_string(photoCount()));
  add(std::to_string(clipCount()));
  add(std::to_string(faces));
  add(std::to_string(flagged));
  add(std::to_string(truncated(clipSeconds)));
  for (const auto& camera : cameras) add(camera);
  // Labels carry their counts, while cameras and words enter by order alone: one more use of a
  // word changes the hash only if it changes the order.
  for (const auto& count : labelCounts) add(count.name + "=" + std::to_string(count.files));
  for (const auto& word : words) add(word);
  return sha256Hex(text);
}

}  // namespace vessik
