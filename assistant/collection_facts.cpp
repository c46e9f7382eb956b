/*
 * Turns the notes of a collection's files into counted facts, and guards the name a model proposes
 * from them. The constructor tallies labels, phrases and places per file, prompt() words the
 * result for the model, and the JSON codecs carry the same facts as data. A proposed name goes
 * through cleanName first and then checkName, which uses those facts to refuse a person they don't
 * mention. nameKey reduces a name to a form for comparing.
 */
#include "assistant/collection_facts.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <map>
#include <set>

#include "assistant/agent_guard.hpp"
#include "engine/core/json_fields.hpp"
#include "engine/core/regex.hpp"
#include "engine/core/text.hpp"

namespace vessik {

template <>
inline constexpr auto json::codec<agent::CollectionFacts::Label> =
    json::record(json::field("name", &agent::CollectionFacts::Label::name),
                 json::field("files", &agent::CollectionFacts::Label::files));

// The quoted names are the JSON keys, so changing one breaks the reading of data written before.
// words travels here although the constructor that takes notes never fills it.
template <>
inline constexpr auto json::codec<agent::CollectionFacts> = [] {
  using F = agent::CollectionFacts;
  return json::record(json::field("current", &F::current), json::field("trip", &F::trip),
                      json::field("files", &F::files), json::field("photos", &F::photos),
                      json::field("clips", &F::clips), json::field("dates", &F::dates),
                      json::field("place", &F::place), json::field("labels", &F::labels),
                      json::field("phrases", &F::phrases), json::field("words", &F::words));
}();

namespace agent {

json::Value toJson(const CollectionFacts& facts) { return json::encode(facts); }
CollectionFacts collectionFactsFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<CollectionFacts>(value, path);
}

namespace {

template <class F>
void forEachCodePoint(std::string_view text, F&& f) {
  int32_t i = 0;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto n = static_cast<int32_t>(text.size());
  while (i < n) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, n, c);
    f(c, text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
}

bool isLetter(UChar32 c) { return c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK)); }

const std::set<std::string>& ignoredLabels() {
  static const std::set<std::string> list{
      "people",       "adult",    "child", "clothing",   "textile",        "outdoor",  "sky",
      "land",         "machine",  "art",   "recreation", "sign",           "document", "screenshot",
      "printed page", "vehicle",  "grass", "structure",  "wood processed", "plant",    "tree",
      "headgear",     "footwear", "shoes", "jeans",      "crowd"};
  return list;
}

const std::vector<std::string>& smallWords() {
  static const std::vector<std::string> list{"and", "of", "the", "at", "in", "on"};
  return list;
}

// Highest count first, then plainLess on the name, so equal counts give the same order each time:
// {a: 2, b: 5, c: 2} becomes b, a, c.
template <class Map>
std::vector<std::pair<std::string, int>> byCountThenName(const Map& counts) {
  std::vector<std::pair<std::string, int>> list(counts.begin(), counts.end());
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second > b.second;
    return plainLess(a.first, b.first);
  });
  return list;
}

std::string stem(const std::string& fileName) {
  const auto dot = fileName.rfind('.');
  return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

// Splits the stem at " - " and drops a number at the end of each part, with the underscores or
// spaces before it: "Beach day - Reef_012.mp4" gives "Beach day" and "Reef". Without a separator
// the whole stem is the one part. Parts may come out empty; the constructor filters those.
std::vector<std::string> phrasePartsOf(const std::string& fileName) {
  static const std::optional<Regex> trailing = Regex::make(R"([_\s]*\d+$)");
  std::vector<std::string> parts;
  const std::string s = stem(fileName);
  std::size_t start = 0;
  for (;;) {
    const auto at = s.find(" - ", start);
    std::string part = s.substr(start, at == std::string::npos ? std::string::npos : at - start);
    if (trailing) {
      if (auto tail = trailing->firstGroup(part, 0); tail && endsWith(part, *tail)) {
        part.resize(part.size() - tail->size());
      }
    }
    parts.emplace_back(trimWhitespace(part));
    if (at == std::string::npos) break;
    start = at + 3;
  }
  return parts;
}

}  // namespace

CollectionFacts::CollectionFacts(std::string currentName, const std::vector<FileNote>& notes,
                                 bool isTrip, std::optional<std::string> tripDates)
    : current(std::move(currentName)), trip(isTrip), dates(std::move(tripDates)) {
  files = static_cast<int>(notes.size());
  std::map<std::string, int> labelCounts;
  std::map<std::string, int> phraseCounts;
  std::map<std::string, int> places;
  for (const auto& note : notes) {
    (note.kind == FileNote::Kind::photo ? photos : clips) += 1;
    // A set per file, so a label given twice to one file counts once and labelCounts holds numbers
    // of files.
    std::set<std::string> names;
    for (const auto& l : note.labels) {
      if (l.score >= 0.3) names.insert(l.name);
    }
    for (const auto& n : names) ++labelCounts[n];
    std::set<std::string> parts;
    for (auto& part : phrasePartsOf(note.name)) {
      int letters = 0;
      bool lower = false;
      forEachCodePoint(part, [&](UChar32 c, std::string_view) {
        if (isLetter(c)) ++letters;
        if (c >= 0 && u_islower(c)) lower = true;
      });
      // Drops short codes and all-capital ones: "IMG" has too few letters and "DSCN" no lower-case
      // one, while "Beach day" passes.
      if (letters >= 4 && lower) parts.insert(part);
    }
    for (const auto& p : parts) ++phraseCounts[p];
    if (note.place) ++places[*note.place];
  }
  for (const auto& [name, count] : byCountThenName(labelCounts)) {
    // Labels and phrases need at least two files. The lists arrive sorted, so the size limits keep
    // the most frequent.
    if (count < 2 || ignoredLabels().count(name)) continue;
    if (labels.size() < 12) labels.push_back({name, count});
  }
  for (const auto& [phrase, count] : byCountThenName(phraseCounts)) {
    if (count < 2) continue;
    if (phrases.size() < 5) phrases.push_back(phrase);
  }
  // One note with a place is enough here, and a tie goes to the name plainLess puts first.
  if (!places.empty()) place = byCountThenName(places).front().first;
}

std::string CollectionFacts::prompt() const {
  std::vector<std::string> lines{"Now called: " + current,
                                 std::to_string(files) + " files: " + std::to_string(photos) +
                                     " photos, " + std::to_string(clips) + " clips"};
  // Dates without a trip stay in the facts but aren't told to the model.
  if (trip && dates) lines.push_back("Shot together on " + *dates);
  if (place) lines.push_back("Place from GPS: " + *place);
  if (!phrases.empty()) {
    std::string line = "Their file names say: ";
    for (std::size_t i = 0; i < phrases.size(); ++i) line += (i ? ", " : "") + phrases[i];
    lines.push_back(line);
  }
  if (!labels.empty()) {
    std::string line = "What's in the pictures: ";
    for (std::size_t i = 0; i < labels.size(); ++i) {
      line += (i ? ", " : "") + labels[i].name + " (" + std::to_string(labels[i].files) + " of " +
              std::to_string(files) + ")";
    }
    lines.push_back(line);
  }
  // These rules are only requests to the model. checkName enforces the ones on digits and length
  // afterwards, and accepts four words where this asks for three at most.
  std::string out =
      "Task: name this group of someone's photos and clips in one to three words, the way "
      "they'd say it: the activity, event or place it was, like \"Triathlon\", \"Disney World\", "
      "\"Beach day\", \"Wedding\", \"Ski trip\". Name the whole thing, not one part of it: bikes, "
      "running and wetsuits together are a race like a triathlon, not a bike ride; two parks of "
      "one resort are the resort. Don't write a date or a number (Vessik adds the dates), don't "
      "name a person, and don't explain. If nothing fits better, answer with the name it has "
      "now.\n";
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

std::string CollectionFacts::cleanName(const std::string& name) {
  static const std::string_view trimSet[] = {" ", "\n", "\t", ".", "\"", "'", "\u201C", "\u201D"};
  std::string_view v = name;
  // Repeats until a pass removes nothing, because the marks can be nested: '"Ski trip."' loses the
  // single quotes, then the double ones, then the full stop, in three passes. The curly quotes
  // take three bytes each, so the marks are compared as strings, not chars.
  for (bool changed = true; changed;) {
    changed = false;
    for (auto t : trimSet) {
      if (startsWith(v, t)) {
        v.remove_prefix(t.size());
        changed = true;
      }
      if (endsWith(v, t)) {
        v.remove_suffix(t.size());
        changed = true;
      }
    }
  }
  std::vector<std::string> words;
  std::string current;
  for (char c : v) {
    if (c == ' ') {
      if (!current.empty()) words.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it must be cleared before it is filled
      // again.
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  std::string joined;
  for (auto& w : words) {
    const std::string lower = lowercased(w);
    const auto& small = smallWords();
    if (std::find(small.begin(), small.end(), lower) != small.end()) {
      w = lower;
    } else {
      // The lead byte tells how many bytes the first character takes, so that uppercased gets a
      // whole one: "é" starts with 0xC3 and takes two. The rest of the word keeps its case, so
      // "GPS" stays "GPS".
      std::size_t length = 1;
      const auto lead = static_cast<unsigned char>(w[0]);
      if (lead >= 0xF0)
        length = 4;
      else if (lead >= 0xE0)
        length = 3;
      else if (lead >= 0xC0)
        length = 2;
      // A sequence cut short could put length past the end of the word, where w.substr(length)
      // throws.
      length = std::min(length, w.size());
      w = uppercased(w.substr(0, length)) + w.substr(length);
    }
    joined += (joined.empty() ? "" : " ") + w;
  }
  // "at the beach" is "at the Beach" by now and becomes " the Beach": one small word goes, not
  // two, and the space left behind is trimmed below. A name that is just "the" ends up empty,
  // which checkName refuses.
  static const std::optional<Regex> leading = Regex::make(R"(^(and|of|the|at|in|on)\b)");
  if (leading) {
    if (auto m = leading->firstGroup(joined, 0)) joined = joined.substr(m->size());
  }
  std::string_view out = joined;
  while (!out.empty() && (out.front() == ' ' || out.front() == '\t')) out.remove_prefix(1);
  while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.remove_suffix(1);
  return std::string(out);
}

std::optional<std::string> CollectionFacts::checkName(const std::string& name) const {
  if (name.empty()) return "empty";
  if (graphemeCount(name) > 28) return "longer than 28 characters";
  std::vector<std::string> words;
  {
    std::string current;
    for (char c : name) {
      if (c == ' ') {
        if (!current.empty()) words.push_back(std::move(current));
        current.clear();
      } else {
        current += c;
      }
    }
    if (!current.empty()) words.push_back(std::move(current));
  }
  if (words.size() > 4) return "more than 4 words";
  bool allowed = true;
  forEachCodePoint(name, [&](UChar32 c, std::string_view) {
    // Of the apostrophes only the straight one passes, the same one the possessive test below
    // looks for.
    if (!isLetter(c) && c != ' ' && c != '&' && c != '\'' && c != '-') allowed = false;
  });
  if (!allowed) return "has numbers or characters a name doesn't";
  const std::string lower = lowercased(name);
  std::vector<std::string> banned = AgentGuard::forbiddenWords();
  for (const char* w : {"safe", "copy", "copies", "backup"}) banned.emplace_back(w);
  for (const auto& word : banned) {
    // \b on both sides limits an entry to whole words: "copy" matches "copy shop" but not
    // "photocopy".
    auto regex = Regex::make("\\b" + word + "\\b");
    if (regex && regex->found(lower)) return "says \"" + word + "\"";
  }
  for (const auto& w : words) {
    // For "Grandma's Garden" the facts must contain "grandma", in upper or lower case.
    if (!endsWith(w, "'s")) continue;
    const std::string person = lowercased(w.substr(0, w.size() - 2));
    // current is the member again, since the local of that name ended with its block. words is
    // still the local, hence this->words below.
    std::string facts = current + " " + place.value_or("");
    for (const auto& p : phrases) facts += " " + p;
    for (const auto& x : this->words) facts += " " + x;
    for (const auto& l : labels) facts += " " + l.name;
    if (lowercased(facts).find(person) == std::string::npos) {
      return "names a person the files don't (" + person + ")";
    }
    break;
  }
  return std::nullopt;
}

// "Beach Days" and "beach-day" both give "beachday". Digits are dropped too, so the key is for
// comparing, not for showing.
std::string CollectionFacts::nameKey(const std::string& name) {
  std::string out;
  forEachCodePoint(lowercased(name), [&](UChar32 c, std::string_view bytes) {
    if (isLetter(c)) out += bytes;
  });
  if (endsWith(out, "s")) out.pop_back();
  return out;
}

}  // namespace agent
}  // namespace vessik
