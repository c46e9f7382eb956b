/*
 * Boils a day's shoot down to one small record and uses it three ways: to build fixed sentences,
 * to word a model's prompt and to judge what the model wrote. The constructor trims the lists and
 * turns the day key and capture times into text, and the JSON codecs carry the same record in and
 * out. checkWords gathers the numbers, names and words it accepts from those fields plus fixed
 * lists of plain words. It goes from the shared guard to sentence shape and then to single words,
 * and the first failure ends it with a reason.
 */
#include "assistant/shoot_facts.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <set>

#include "assistant/agent_guard.hpp"
#include "assistant/agent_words.hpp"
#include "assistant/sentences.hpp"
#include "engine/core/json_fields.hpp"
#include "engine/core/locale_text.hpp"
#include "engine/core/regex.hpp"
#include "engine/core/text.hpp"

namespace vessik {

// Comes before the ShootFacts codec because that one holds a list of labels and needs this
// specialization when it is used.
template <>
inline constexpr auto json::codec<agent::ShootFacts::Label> =
    json::record(json::field("name", &agent::ShootFacts::Label::name),
                 json::field("files", &agent::ShootFacts::Label::files));

template <>
inline constexpr auto json::codec<agent::ShootFacts> = [] {
  using F = agent::ShootFacts;
  // The strings are the JSON keys for both directions, so renaming one also changes which stored
  // objects can be read back.
  return json::record(json::field("date", &F::date), json::field("place", &F::place),
                      json::field("photos", &F::photos), json::field("clips", &F::clips),
                      json::field("clipLength", &F::clipLength),
                      json::field("cameras", &F::cameras), json::field("labels", &F::labels),
                      json::field("words", &F::words), json::field("faces", &F::faces),
                      json::field("flagged", &F::flagged), json::field("first", &F::first),
                      json::field("last", &F::last));
}();

namespace agent {

json::Value toJson(const ShootFacts& facts) { return json::encode(facts); }
ShootFacts shootFactsFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<ShootFacts>(value, path);
}

namespace {

/// "June 3, 2024" for a valid "yyyy-MM-dd" key.
std::optional<std::string> dayWords(const std::string& id) {
  static const std::optional<Regex> pattern = Regex::make(R"(\d{4}-\d{2}-\d{2})");
  // The size test counts bytes. It keeps the fixed offsets below valid and, should \d match a
  // digit outside ASCII, keeps that digit away from std::stoi.
  if (!pattern || !pattern->matchesWhole(id) || id.size() != 10) return std::nullopt;
  const int year = std::stoi(id.substr(0, 4));
  const int month = std::stoi(id.substr(5, 2));
  const int day = std::stoi(id.substr(8, 2));
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  static const char* const names[] = {"January",   "February", "March",    "April",
                                      "May",       "June",     "July",     "August",
                                      "September", "October",  "November", "December"};
  if (month < 1 || month > 12 || day < 1) return std::nullopt;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // February gains a day in leap years only: "2024-02-29" becomes "February 29, 2024", while
  // "2023-02-29" gives none and the constructor keeps the raw key.
  if (day > days[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
  return std::string(names[month - 1]) + " " + std::to_string(day) + ", " + std::to_string(year);
}

/// Lower case, split at every character that is not a letter or a mark.
std::vector<std::string> letterPieces(std::string_view text) {
  const std::string lower = lowercased(text);
  std::vector<std::string> out;
  std::string current;
  int32_t i = 0;
  const auto* s = reinterpret_cast<const uint8_t*>(lower.data());
  const auto n = static_cast<int32_t>(lower.size());
  while (i < n) {
    const int32_t start = i;
    UChar32 c;
    // U8_NEXT moves i past one whole character and sets c negative on malformed bytes, which then
    // end a piece like a digit or a space would.
    U8_NEXT(s, i, n, c);
    // Marks count as well as letters, so a letter followed by a combining accent stays in one
    // piece. "Beach-side 2" gives "beach" and "side".
    if (c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK))) {
      current.append(lower, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
    } else if (!current.empty()) {
      out.push_back(std::move(current));
      // A moved-from string has no guaranteed content, so it is cleared before the next piece
      // starts.
      current.clear();
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

// Splits at the given separators and drops empty pieces. The middle dot is two bytes in UTF-8, so
// it is compared as a pair, and the single-byte test takes ASCII only; otherwise a character that
// shares one of those bytes, such as the division sign (C3 B7), would be cut in half.
std::vector<std::string> splitAny(std::string_view text, std::string_view separators) {
  std::vector<std::string> out;
  std::string current;
  std::size_t i = 0;
  while (i < text.size()) {
    bool matched = false;
    for (std::string_view sep : {std::string_view("\xC2\xB7")}) {
      if (separators.find("\xC2\xB7") != std::string_view::npos && text.substr(i, 2) == sep) {
        matched = true;
        i += 2;
      }
    }
    // Testing matched first matters: after a middle dot at the very end, i equals the size and
    // text[i] must not be read.
    if (!matched && separators.find(text[i]) != std::string_view::npos &&
        static_cast<unsigned char>(text[i]) < 0x80) {
      matched = true;
      ++i;
    }
    if (matched) {
      if (!current.empty()) out.push_back(std::move(current));
      current.clear();
      continue;
    }
    current += text[i++];
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

// Plain words a model may use without a fact behind them. Short entries count too, because
// checkWords also tries a word without its last letter: "days" passes through "day".
const std::set<std::string>& stopWords() {
  static const std::set<std::string> words{
      "about",   "after",   "also",    "along",   "around",    "away",     "back",      "been",
      "before",  "both",    "came",    "could",   "each",      "from",     "have",      "into",
      "just",    "like",    "made",    "many",    "more",      "most",     "mostly",    "much",
      "near",    "only",    "other",   "over",    "some",      "such",     "than",      "that",
      "their",   "them",    "then",    "there",   "these",     "they",     "this",      "those",
      "through", "time",    "very",    "were",    "what",      "when",     "where",     "which",
      "while",   "with",    "would",   "your",    "photo",     "photos",   "clip",      "clips",
      "taken",   "shot",    "video",   "videos",  "minutes",   "minute",   "files",     "file",
      "mixed",   "scenes",  "scene",   "views",   "shots",     "pictures", "picture",   "footage",
      "shoot",   "mainly",  "several", "plenty",  "including", "include",  "includes",  "showing",
      "shows",   "show",    "frames",  "keepers", "keeper",    "second",   "look",      "worth",
      "camera",  "cameras", "day",     "words",   "read",      "seen",     "are",       "and",
      "the",     "for",     "one",     "two",     "three",     "four",     "five",      "six",
      "seven",   "eight",   "nine",    "full",    "plus",      "same",     "different", "mix",
      "set",     "group",   "lots",    "list",    "listed",    "recorded", "captured",  "capture",
      "looks",   "looked",  "appear",  "appears"};
  return words;
}

// Each sentence of a model's text must hold at least one of these, which tells a sentence from a
// bare list of things.
const std::set<std::string>& sentenceVerbs() {
  static const std::set<std::string> verbs{
      "show",    "shows",    "showing", "include", "includes", "including", "feature", "features",
      "are",     "is",       "were",    "was",     "have",     "has",       "contain", "contains",
      "capture", "captures", "look",    "looks",   "appear",   "appears",   "see",     "seen"};
  return verbs;
}

std::string grouped(int n) { return groupedInteger(n); }

}  // namespace

ShootFacts::ShootFacts(const Shoot& shoot) {
  date = dayWords(shoot.id).value_or(shoot.id);
  place = shoot.place;
  photos = shoot.photoCount();
  clips = shoot.clipCount();
  clipLength = shoot.clipLength();
  cameras = shoot.cameras;
  // Takes the first eight in the order the shoot gives them, with no sorting here, so "most files
  // first" rests on labelCounts already being in that order.
  for (std::size_t i = 0; i < shoot.labelCounts.size() && i < 8; ++i) {
    labels.push_back({shoot.labelCounts[i].name, shoot.labelCounts[i].files});
  }
  for (std::size_t i = 0; i < shoot.words.size() && i < 5; ++i) words.push_back(shoot.words[i]);
  faces = shoot.faces;
  flagged = shoot.flagged;
  std::vector<Date> taken;
  for (const auto& note : shoot.notes) {
    if (note.taken) taken.push_back(*note.taken);
  }
  if (!taken.empty()) {
    // Notes need not be in time order, so the times are sorted before the ends are taken. With no
    // capture time at all, first and last stay absent.
    std::sort(taken.begin(), taken.end());
    // The fixed locale keeps the hour as two plain digits whatever the user's language, and
    // checkWords reads those two characters back.
    first = formatDate(taken.front(), "HH:mm", currentZoneId(), "en_US_POSIX");
    last = formatDate(taken.back(), "HH:mm", currentZoneId(), "en_US_POSIX");
  }
}

// Zero counts are left out rather than written as 0, and with neither photos nor clips the head
// becomes "No files", as in "No files on June 3, 2024." Only the first camera is named.
std::string ShootFacts::countsSentence() const {
  std::vector<std::string> parts;
  if (photos >= 1) parts.push_back(photos == 1 ? "1 photo" : grouped(photos) + " photos");
  if (clips >= 1) {
    std::string part = clips == 1 ? "1 clip" : grouped(clips) + " clips";
    if (clipLength) part += " (" + *clipLength + " of video)";
    parts.push_back(part);
  }
  std::string head;
  for (std::size_t i = 0; i < parts.size(); ++i) head += (i ? " and " : "") + parts[i];
  if (parts.empty()) head = "No files";
  std::string sentence = head + " on " + date;
  if (place) sentence += " in " + *place;
  if (!cameras.empty()) sentence += " with " + cameras.front();
  return sentence + ".";
}

std::optional<std::string> ShootFacts::labelsSentence() const {
  if (labels.empty()) return std::nullopt;
  std::vector<std::string> names;
  // Names three labels at most, although the record holds up to eight; the prompt lists them all.
  for (std::size_t i = 0; i < labels.size() && i < 3; ++i) names.push_back(labels[i].name);
  return "The pictures show " + AgentWords::list(names) + ".";
}

std::vector<std::string> ShootFacts::extraSentences() const {
  std::vector<std::string> out;
  if (faces >= 1)
    out.push_back(faces == 1 ? "1 face is in them." : grouped(faces) + " faces are in them.");
  if (flagged >= 1) {
    out.push_back(flagged == 1 ? "1 file may not be a keeper."
                               : grouped(flagged) + " files may not be keepers.");
  }
  return out;
}

std::string ShootFacts::rulesText() const {
  std::string text = countsSentence();
  if (auto l = labelsSentence()) text += " " + *l;
  for (const auto& e : extraSentences()) text += " " + e;
  return text;
}

std::string ShootFacts::prompt() const {
  std::string out =
      "Task: write one short, complete sentence, as Vessik, that says what the pictures of this "
      "day show, so someone searching a library can tell it from other days. Say it like this, in "
      "your own plain words: \"Most of the pictures show [thing] and [thing], and some show "
      "[thing].\" Use only these words for what's in the pictures, choose the three or four that "
      "say the most, and put the most common first. Don't add objects, places, people or events "
      "that aren't listed, don't write a list separated by commas, and never say anything is "
      "safe, deleted, moved or replaced.\nWhat's in the pictures: ";
  // Each label carries its share of the day so the model can order them: 9 files out of 12 photos
  // and 3 clips reads "beach (9 of 15 files)". Without labels the list ends empty, since nothing
  // here tests for that.
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i > 0) out += ", ";
    out += labels[i].name + " (" + std::to_string(labels[i].files) + " of " +
           std::to_string(photos + clips) + " files)";
  }
  return out;
}

std::optional<std::string> ShootFacts::checkWords(const std::string& text) const {
  // The numbers handed to the guard as known. With 12 photos and 3 clips that is 12, 3 and their
  // sum 15, plus the faces, the flagged files and always 1 and 2. Label counts and the numbers
  // read from the fact texts are added below.
  std::set<double> numbers{static_cast<double>(photos),
                           static_cast<double>(clips),
                           static_cast<double>(photos + clips),
                           static_cast<double>(faces),
                           static_cast<double>(flagged),
                           1,
                           2};
  for (const auto& l : labels) numbers.insert(l.files);
  std::string factText = date + " " + place.value_or("") + " " + clipLength.value_or("");
  for (const auto& c : cameras) factText += " " + c;
  for (const auto& w : words) factText += " " + w;
  for (double n : AgentGuard::numbers(factText)) numbers.insert(n);

  std::set<std::string> names(AgentGuard::alwaysNames().begin(), AgentGuard::alwaysNames().end());
  std::vector<std::string> sources{place.value_or(""), date};
  sources.insert(sources.end(), cameras.begin(), cameras.end());
  sources.insert(sources.end(), words.begin(), words.end());
  for (const auto& s : sources) {
    if (!s.empty()) names.insert(s);
    // Names go in whole and in parts, so a model may use any of them: "Sony A7-IV" adds itself,
    // then "Sony" and "A7-IV", then "A7" and "IV".
    for (const auto& piece : splitAny(s, " ")) {
      names.insert(piece);
      for (const auto& sub : splitAny(piece, "-\xC2\xB7,.")) names.insert(sub);
    }
  }

  // The shared guard goes first, with a limit of 320, and its reason is passed on as it stands.
  if (auto reason = AgentGuard::checkText(text, 320, numbers, names, std::nullopt, {})) {
    return reason;
  }
  const std::string_view trimmed = trimWhitespace(text);
  if (!AgentGuard::endsSentence(trimmed)) return std::string("isn't a sentence");
  const std::vector<std::string> sentences = sentencesOf(trimmed);
  for (const auto& s : sentences) {
    // Applies to each sentence, so a fragment such as "Lovely day." fails the whole text even
    // beside a good sentence.
    if (splitAny(s, " ").size() < 3) return std::string("isn't a sentence");
  }
  for (const auto& s : sentences) {
    const auto pieces = letterPieces(s);
    // The pieces are lower case, which lets "Shows" match. "Beach and sea." has the three words
    // asked for above but no verb, so it fails here.
    if (std::none_of(pieces.begin(), pieces.end(),
                     [](const auto& p) { return sentenceVerbs().count(p) > 0; })) {
      return std::string("isn't a sentence");
    }
  }

  // A copy, because the stop words are one shared set and the words added below hold for this day
  // only.
  std::set<std::string> allowed = stopWords();
  std::vector<std::string> wordSources{place.value_or(""), date};
  for (const auto& l : labels) wordSources.push_back(l.name);
  wordSources.insert(wordSources.end(), cameras.begin(), cameras.end());
  wordSources.insert(wordSources.end(), words.begin(), words.end());
  for (const auto& s : wordSources) {
    for (auto& p : letterPieces(s)) allowed.insert(std::move(p));
  }
  // Words for people are allowed only when faces were counted or another source, such as a label,
  // contains them.
  if (faces > 0) allowed.insert({"face", "faces", "people", "person"});
  if (flagged > 0) {
    allowed.insert(
        {"blurry", "empty", "black", "short", "repeats", "repeat", "keepers", "flagged"});
  }
  for (const auto& time : {first, last}) {
    if (!time || time->size() < 2) continue;
    const std::string h = time->substr(0, 2);
    if (h.find_first_not_of("0123456789") != std::string::npos) continue;
    const int hour = std::stoi(h);
    // Only the parts of the day in which the first and last pictures fall are allowed: 09:10 and
    // 17:40 admit "morning" and "evening" but not "afternoon". Hour 16 is still afternoon, 17 is
    // evening.
    allowed.insert(hour < 12 ? "morning" : hour <= 16 ? "afternoon" : "evening");
  }
  for (const auto& w : letterPieces(trimmed)) {
    // Words under four characters pass unchecked. The count is in graphemes, so an accented letter
    // counts once however many bytes it takes.
    if (graphemeCount(w) < 4) continue;
    auto dropLast = [](const std::string& s, std::size_t n) {
      return s.size() >= n ? s.substr(0, s.size() - n) : std::string();
    };
    // Tries simple singular and plural forms, so a label need not match letter for letter:
    // "beaches" finds "beach", "berries" finds "berry" and "tree" finds "trees". A rule that
    // doesn't apply repeats the word itself, which is harmless.
    const std::string forms[] = {w, dropLast(w, 1), endsWith(w, "es") ? dropLast(w, 2) : w, w + "s",
                                 endsWith(w, "ies") ? dropLast(w, 3) + "y" : w};
    if (std::none_of(std::begin(forms), std::end(forms),
                     [&](const auto& f) { return allowed.count(f) > 0; })) {
      return "says \"" + w + "\", which the tools didn't find";
    }
  }
  return std::nullopt;
}

}  // namespace agent
}  // namespace vessik
