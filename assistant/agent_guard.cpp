/*
 * Holds the assistant's wording against the facts of a run and drops what they don't bear out.
 * check goes through a whole AgentOutput and checkAnswer judges one answer; both derive the
 * allowed numbers, names and counts from the facts and pass them to checkText. That returns the
 * first reason to reject a text, or nullopt when it passes, with checkSpelling, checkCounts and
 * nameCandidates doing the finer tests. No text is reworded: a failing field is emptied, a failing
 * suggestion is left out, and the reason is reported.
 */
#include "assistant/agent_guard.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <map>

#include "assistant/agent_words.hpp"
#include "assistant/escalation.hpp"
#include "engine/core/regex.hpp"
#include "engine/core/text.hpp"

namespace vessik::agent::AgentGuard {

namespace {

// Edge marks and sentence marks are kept apart so that nameCandidates can strip the first and
// still see a full stop behind a closing quote. wordPunctuation is the two together.
constexpr std::string_view edgePunctuation = ",;:()\"'";
constexpr std::string_view sentencePunctuation = ".!?";
constexpr std::string_view wordPunctuation = ",;:()\"'.!?";

// This list and the ones below hold lower-case forms, because checkCounts lowercases a word before
// looking it up.
const std::set<std::string>& footageNouns() {
  static const std::set<std::string> list{"clip",   "clips", "file",      "files",     "photo",
                                          "photos", "video", "videos",    "shot",      "shots",
                                          "take",   "takes", "recording", "recordings"};
  return list;
}
const std::set<std::string>& copyNouns() {
  static const std::set<std::string> list{"drive", "drives", "copy", "copies"};
  return list;
}
const std::set<std::string>& cardNouns() {
  static const std::set<std::string> list{"card", "cards"};
  return list;
}
// These words end the search for a number's noun. In "3 of 12 clips" the "of" stops the 3 from
// being tied to "clips", while the 12 is still checked.
const std::set<std::string>& linkWords() {
  static const std::set<std::string> list{
      "is", "isn't", "are", "aren't", "was",  "wasn't", "were", "on", "to",    "from",
      "in", "of",    "and", "or",     "with", "at",     "for",  "by", "after", "before"};
  return list;
}
const std::set<std::string>& copyVerbs() {
  static const std::set<std::string> list{"carried", "copied", "carrying", "copying"};
  return list;
}

// The result is a view into the caller's text and lives no longer than that does. A word made up
// of marks alone gives an empty view.
std::string_view trimSet(std::string_view text, std::string_view set) {
  while (!text.empty() && set.find(text.front()) != std::string_view::npos) text.remove_prefix(1);
  while (!text.empty() && set.find(text.back()) != std::string_view::npos) text.remove_suffix(1);
  return text;
}

// U_SENTINEL is negative, and so is what U8_NEXT yields for malformed UTF-8. Callers therefore
// test for c >= 0 before they ask about letters.
UChar32 firstCodePoint(std::string_view text) {
  if (text.empty()) return U_SENTINEL;
  int32_t i = 0;
  UChar32 c;
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
  return c;
}

template <class F>
void forEachCodePoint(std::string_view text, F&& f) {
  int32_t i = 0;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto n = static_cast<int32_t>(text.size());
  // U8_NEXT moves i forward over malformed bytes too, so the loop ends; f then gets a negative
  // code point along with the bytes skipped.
  while (i < n) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, n, c);
    f(c, text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
}

// This goes beyond the digits 0 to 9: "Ⅳ" is a letter number and "½" an other number, and both
// count.
bool isNumberChar(UChar32 c) {
  auto type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// The Uppercase property also holds for symbols such as "Ⓐ", so the letter test is needed as well.
bool isUpperLetter(UChar32 c) { return c >= 0 && u_isUUppercase(c) && u_isalpha(c); }

/// An optional sign and ASCII digits, fitting 64 bits.
std::optional<std::int64_t> readInteger(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string_view digits = text;
  bool negative = false;
  // std::from_chars accepts a minus but no plus, so the sign is taken off here and only a minus is
  // put back.
  if (digits.front() == '+' || digits.front() == '-') {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  std::int64_t value = 0;
  std::string signedDigits = (negative ? "-" : "") + std::string(digits);
  auto [end, ec] =
      std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
  // All of the text has to be used up, so "12GB" and "1,200" are no integers here.
  if (ec != std::errc() || end != signedDigits.data() + signedDigits.size()) return std::nullopt;
  return value;
}

// Whole values print without decimals, 12 as "12". Six significant digits are kept, so 1234567
// reads "1.23457e+06"; this affects only the wording of a reason, not the comparison.
std::string reasonNumber(double value) { return fmt::format("{:g}", value); }

void addNumbersOf(std::set<double>& set, std::string_view text) {
  for (double n : numbers(text)) set.insert(n);
}

std::vector<std::string> copyLabels(const AgentFacts& facts) {
  std::vector<std::string> labels;
  for (const auto& c : facts.copies) labels.push_back(c.label);
  return labels;
}

// Gives the form a name takes at the start of a sentence: "red rock" becomes "Red rock". U8_LENGTH
// is the byte length of the first code point, so the cut never falls inside a character. An empty
// or malformed start returns the name unchanged.
std::string upperFirst(std::string_view name) {
  UChar32 c = firstCodePoint(name);
  if (c < 0) return std::string(name);
  int32_t length = U8_LENGTH(c);
  std::string out;
  forEachCodePoint(uppercased(name.substr(0, static_cast<std::size_t>(length))),
                   [&](UChar32, std::string_view piece) { out += piece; });
  return out + std::string(name.substr(static_cast<std::size_t>(length)));
}

}  // namespace

// Capitalised words that need no backing from the facts. factNames adds them to every set of
// allowed names, and checkText leaves them out of its test for wrong case, so "show" or "may" in
// lower case is no misspelling.
const std::vector<std::string>& alwaysNames() {
  static const std::vector<std::string> list{
      "I",      "I'll",      "I'm",      "I've",     "Vessik",  "Finder", "Autopilot", "Copy",
      "Mac",    "Fusion",    "Studio",   "Photos",   "Photo",   "Booth",  "Library",   "Carry",
      "Plan",   "Eject",     "Settings", "Show",     "Rename",  "Pause",  "Resume",    "Change",
      "Hand",   "Check",     "CARRY",    "TO",       "FILED",   "CAMERA", "Ask",       "First",
      "KB",     "MB",        "GB",       "TB",       "PB",      "Jan",    "Feb",       "Mar",
      "Apr",    "May",       "Jun",      "Jul",      "Aug",     "Sep",    "Sept",      "Oct",
      "Nov",    "Dec",       "January",  "February", "March",   "April",  "June",      "July",
      "August", "September", "October",  "November", "December"};
  return list;
}

const std::vector<std::string>& forbiddenWords() {
  static const std::vector<std::string> list{"format", "delete", "erase", "wipe", "clear", "move"};
  return list;
}

// Commas are dropped as thousands separators, so "1,234.5" gives 1234.5. Signs are not read, and
// digits inside a word count too: "A7S3" gives 7 and 3. A match that doesn't parse to its end,
// such as "1.2.3", adds no number.
std::vector<double> numbers(std::string_view text) {
  static const std::optional<Regex> pattern = Regex::make(R"(\d+(?:[.,]\d+)*)");
  std::vector<double> out;
  if (!pattern) return out;
  for (std::string match : pattern->allMatches(text)) {
    match.erase(std::remove(match.begin(), match.end(), ','), match.end());
    double value = 0;
    auto [end, ec] = std::from_chars(match.data(), match.data() + match.size(), value);
    if (ec == std::errc() && end == match.data() + match.size()) out.push_back(value);
  }
  return out;
}

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The extra pass at i == text.size() stores the last word. Runs of spaces add nothing, so no
  // word returned is empty; checkCounts relies on that when it takes a word's last character.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ' ' || text[i] == '\n') {
      if (i > start) out.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// The first word of a sentence is capitalised anyway, so it is no candidate. "Copied to Atlas.
// Next is Borealis" gives "Atlas" and "Borealis", but neither "Copied" nor "Next".
std::vector<std::string> nameCandidates(std::string_view text) {
  std::vector<std::string> out;
  bool sentenceStart = true;
  for (const std::string& word : words(text)) {
    std::string_view edged = trimSet(word, edgePunctuation);
    std::string_view t = trimSet(edged, sentencePunctuation);
    if (!sentenceStart && !t.empty() && isUpperLetter(firstCodePoint(t))) {
      bool hasLetter = false;
      forEachCodePoint(t,
                       [&](UChar32 c, std::string_view) { hasLetter |= c >= 0 && u_isalpha(c); });
      if (hasLetter) out.emplace_back(t);
    }
    // The sentence mark is looked for after quotes and brackets are stripped, the colon in the raw
    // word, because stripping removes it. A word after a colon therefore counts as a sentence
    // start as well.
    sentenceStart =
        (!edged.empty() && sentencePunctuation.find(edged.back()) != std::string_view::npos) ||
        (!word.empty() && word.back() == ':');
  }
  return out;
}

// Each name becomes a pattern of its letters and numbers, with at most one space, underscore or
// hyphen between two of them and case ignored. "T7 Red" thus finds "t7-red" and "T7Red". Each is
// reported, since a match must equal the name itself or the name with its first letter raised.
std::optional<std::string> checkSpelling(std::string_view text,
                                         const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    std::vector<std::string> kept;
    forEachCodePoint(name, [&](UChar32 c, std::string_view piece) {
      if (c >= 0 && (u_isalpha(c) || isNumberChar(c))) kept.emplace_back(piece);
    });
    // A name with a single letter or number would match ordinary words, as "A" does the article,
    // so it isn't checked.
    if (kept.size() < 2) continue;
    // The lookarounds keep a name from being found inside a longer word, such as "Red" in
    // "Reddish".
    std::string pattern = "(?<![A-Za-z0-9])";
    for (std::size_t i = 0; i < kept.size(); ++i) {
      if (i > 0) pattern += "[\\s_-]?";
      pattern += "\\Q" + kept[i] + "\\E";
    }
    pattern += "(?![A-Za-z0-9])";
    auto regex = Regex::make(pattern, /*ignoreCase=*/true);
    if (!regex) continue;
    const std::string capitalised = upperFirst(name);
    for (const std::string& match : regex->allMatches(text)) {
      if (match != name && match != capitalised) {
        return "spells " + name + " as \"" + match + "\"";
      }
    }
  }
  return std::nullopt;
}

// Ties each whole number to the noun it counts. "12 clips" looks for 12 among the file counts and
// "2 drives" for 2 among the copy counts, while a card may only be counted as 1. A number without
// a known noun in reach is left to the other tests.
std::optional<std::string> checkCounts(std::string_view text, const Counts& counts) {
  const auto list = words(text);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string& w = list[i];
    std::string_view n = trimSet(w, wordPunctuation);
    auto value = readInteger(n);
    if (!value) continue;
    // Text such as "0042" reads as a label and not as a count, so it is passed over.
    if (n.size() > 1 && n.front() == '0') continue;
    // Brackets and quotes before the number are accepted, but a mark such as the comma in "12,"
    // ends its phrase, so the noun that follows isn't taken to belong to it.
    if (trimSet(w, "(\"'") != n) continue;
    if (i > 0) {
      std::string p = lowercased(trimSet(list[i - 1], wordPunctuation));
      // Straight after one of these verbs the number must be the count of files to copy, whatever
      // noun follows. With 12 to copy, "Copied 9" is rejected as "copied 9 doesn't match the
      // facts".
      if (copyVerbs().count(p) && *value != counts.wouldCopy) {
        return p + " " + std::string(n) + " doesn't match the facts";
      }
    }
    // Up to four following words are searched, so others may stand between number and noun, as in
    // "12 brand new clips". The first known noun decides and ends the search.
    for (std::size_t j = i + 1; j < list.size() && j <= i + 4; ++j) {
      std::string f = lowercased(trimSet(list[j], wordPunctuation));
      if (readInteger(f) || linkWords().count(f)) break;
      bool ok = true;
      bool noun = true;
      if (footageNouns().count(f)) {
        ok = counts.files.count(*value) > 0;
      } else if (copyNouns().count(f)) {
        ok = counts.copies.count(*value) > 0;
      } else if (cardNouns().count(f)) {
        ok = *value == 1;
      } else {
        noun = false;
      }
      if (noun) {
        if (!ok) return std::string(n) + " " + f + " doesn't match the facts";
        break;
      }
      // Tested after the noun lookup, so the noun in "12 clips," is still checked; only words
      // beyond the mark are out of reach.
      const char last = list[j].back();
      if (last == ',' || last == '.' || last == ';') break;
    }
  }
  return std::nullopt;
}

// The first test to fail gives the reason, so a text with several faults reports one of them.
// Passing nullopt for counts skips the tests on counts, on copying and on "nothing new".
std::optional<std::string> checkText(std::string_view text, std::size_t limit,
                                     const std::set<double>& allowedNumbers,
                                     const std::set<std::string>& names,
                                     const std::optional<Counts>& counts,
                                     const std::vector<std::string>& labels) {
  const std::string_view trimmed = trimWhitespace(text);
  if (trimmed.empty()) return "empty";
  // The length test runs first and alone decides a huge text: no expression sees it.
  if (trimmed.size() > limit && graphemeCount(trimmed) > limit) {
    return "longer than " + std::to_string(limit) + " characters";
  }
  const UChar32 first = firstCodePoint(trimmed);
  // A number may open the text as well: "12 clips are new" passes here, "twelve clips are new"
  // does not.
  if (!(first >= 0 && ((u_isUUppercase(first) && u_isalpha(first)) || isNumberChar(first)))) {
    return "doesn't start with a capital";
  }
  if (auto reason = checkSpelling(trimmed, labels)) return reason;

  const std::string lower = lowercased(trimmed);
  // Compiled once and kept in the order of forbiddenWords(), because the loop below looks up the
  // word to report by the same index.
  static const std::vector<std::optional<Regex>> forbidden = [] {
    std::vector<std::optional<Regex>> list;
    // Only the start of the word is bounded, so "move" also catches "moved", while "remove"
    // passes.
    for (const auto& word : forbiddenWords()) list.push_back(Regex::make("\\b" + word));
    return list;
  }();
  for (std::size_t i = 0; i < forbidden.size(); ++i) {
    if (forbidden[i] && forbidden[i]->found(lower)) {
      return "says \"" + forbiddenWords()[i] + "\"";
    }
  }
  // Digits within names are tested too. A camera or drive name with a number in it passes because
  // factNumbers collects the numbers of names as well.
  for (double n : numbers(trimmed)) {
    if (!allowedNumbers.count(n)) return "number " + reasonNumber(n) + " isn't in the facts";
  }
  if (counts) {
    if (auto reason = checkCounts(trimmed, *counts)) return reason;
    static const std::optional<Regex> copied =
        Regex::make(R"(\b(carried|copied|carrying|copying)\b)");
    // When planned is set the plan did find new files, so the text may speak of copying even
    // though wouldCopy is 0.
    if (counts->wouldCopy == 0 && !counts->planned && copied && copied->found(lower)) {
      return std::string("says it copied, but nothing was new");
    }
    static const std::optional<Regex> nothingNew = Regex::make(R"(\bnothing\s+new\b)");
    if (counts->planned && nothingNew && nothingNew->found(lower)) {
      return "says nothing was new, but " + std::to_string(*counts->planned) + " were";
    }
  }
  for (const std::string& candidate : nameCandidates(trimmed)) {
    if (!names.count(candidate)) return "name \"" + candidate + "\" isn't in the facts";
  }
  // A fact name written in another case ("sony" for "Sony") is a misspelling.
  std::map<std::string, std::string> spellings;
  const auto& always = alwaysNames();
  for (const std::string& name : names) {
    if (std::find(always.begin(), always.end(), name) != always.end()) continue;
    // Names that differ only in case share one entry, the first in set order. The others are still
    // accepted, because the test below also looks the word up in names.
    spellings.emplace(lowercased(name), name);
  }
  for (const std::string& word : words(trimmed)) {
    std::string w(trimSet(word, wordPunctuation));
    auto it = spellings.find(lowercased(w));
    if (it == spellings.end()) continue;
    const std::string& s = it->second;
    // Words under four characters are let through, as they may be ordinary words: the "Red" of a
    // drive called "Red Rock" doesn't rule out "red".
    if (s != w && !names.count(w) && graphemeCount(s) >= 4) {
      return "spells " + s + " as \"" + w + "\"";
    }
  }
  return std::nullopt;
}

// Membership says only that a number occurs in the facts, not what it counts. Tying numbers to
// nouns is left to checkCounts with the result of factCounts.
std::set<double> factNumbers(const AgentFacts& f) {
  std::set<double> set;
  auto add = [&set](std::int64_t n) { set.insert(static_cast<double>(n)); };
  add(f.media);
  add(f.wouldCopy);
  add(f.alreadySafe);
  add(f.helpers);
  add(static_cast<std::int64_t>(f.copies.size()));
  add(static_cast<std::int64_t>(f.failed.size()));
  add(static_cast<std::int64_t>(f.undated.size()));
  add(f.cleanStreak);
  if (f.planned) add(*f.planned);
  // 3, 1 and 2 are allowed whatever the facts hold; checkCounts still judges them when a noun
  // follows.
  add(3);
  add(1);
  add(2);
  for (const auto& c : f.copies) add(c.number);
  for (const auto& g : f.clipGaps) {
    add(g.first);
    add(g.last);
    // Both ends belong to the gap, so clips 12 to 15 make 4. The cast makes the subtraction run in
    // 64 bits.
    add(static_cast<std::int64_t>(g.last) - g.first + 1);
  }
  if (f.drift) {
    add(f.drift->missing);
    add(f.drift->from);
    add(f.drift->to);
  }
  if (f.verdict) {
    if (const auto* c = std::get_if<RunVerdict::ClearCard>(&f.verdict->value)) add(c->copies);
    if (const auto* p = std::get_if<RunVerdict::Partial>(&f.verdict->value)) {
      add(p->verified);
      add(p->required);
    }
  }
  addNumbersOf(set, f.cameraName);
  addNumbersOf(set, f.cameraMake);
  for (const auto& c : f.copies) addNumbersOf(set, c.label);
  // A file named "C0012.MP4" adds 12 and 4, so a text may name the file without failing the number
  // test.
  for (const auto& x : f.failed) addNumbersOf(set, fileNameOf(x.sourcePath));
  for (const auto& u : f.undated) addNumbersOf(set, fileNameOf(u));
  // The number is allowed as AgentWords::size words it; the raw byte count isn't added.
  addNumbersOf(set, AgentWords::size(f.bytes));
  for (const auto& c : f.copies) {
    if (c.freeBytes) addNumbersOf(set, AgentWords::size(*c.freeBytes));
  }
  for (const auto& date : {f.firstCapture, f.lastCapture}) {
    if (!date) continue;
    std::tm tm{};
    // Rounding down keeps times before 1970 in their own second: -0.5 becomes -1, still 31
    // December 1969, where truncation would give 1 January 1970.
    std::time_t t = static_cast<std::time_t>(std::floor(date->secondsSince1970));
    if (!gmtime_r(&t, &tm)) continue;
    // The date is taken in UTC. tm_year counts from 1900 and tm_mon from 0, so 9 June 2024 adds
    // 2024, 6 and 9.
    set.insert(tm.tm_year + 1900.0);
    set.insert(tm.tm_mon + 1.0);
    set.insert(static_cast<double>(tm.tm_mday));
  }
  return set;
}

std::set<std::string> factNames(const AgentFacts& f) {
  std::set<std::string> set(alwaysNames().begin(), alwaysNames().end());
  std::vector<std::string> sources{f.cameraName, f.cameraMake};
  for (const auto& c : f.copies) sources.push_back(c.label);
  if (f.place) sources.push_back(*f.place);
  for (const auto& x : f.failed) sources.push_back(fileNameOf(x.sourcePath));
  for (const auto& u : f.undated) sources.push_back(fileNameOf(u));
  for (const std::string& s : sources) {
    // The whole name goes in along with its parts, because nameCandidates yields single words.
    // "Lake Como, Italy" also adds "Lake", "Como" and "Italy"; the start < i test skips the empty
    // part between comma and space.
    set.insert(s);
    std::size_t start = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
      if (i == s.size() || s[i] == ' ' || s[i] == ',') {
        if (i > start) set.insert(s.substr(start, i - start));
        start = i + 1;
      }
    }
  }
  return set;
}

// Stricter than factNumbers, as a number is entered only under the kind of noun it may count. The
// clean streak and the copies' own numbers are in neither set.
Counts factCounts(const AgentFacts& f) {
  Counts c;
  c.files = {f.media,
             f.wouldCopy,
             f.alreadySafe,
             f.helpers,
             static_cast<std::int64_t>(f.failed.size()),
             static_cast<std::int64_t>(f.undated.size())};
  for (const auto& g : f.clipGaps) c.files.insert(static_cast<std::int64_t>(g.last) - g.first + 1);
  if (f.drift) c.files.insert(f.drift->missing);
  if (f.planned) c.files.insert(*f.planned);
  c.copies.insert(static_cast<std::int64_t>(f.copies.size()));
  if (f.verdict) {
    if (const auto* x = std::get_if<RunVerdict::ClearCard>(&f.verdict->value)) {
      c.copies.insert(x->copies);
    }
    // Both numbers of a partial verdict may be said of copies: with 1 verified and 3 required, "1
    // copy" and "3 copies" pass.
    if (const auto* p = std::get_if<RunVerdict::Partial>(&f.verdict->value)) {
      c.copies.insert(p->verified);
      c.copies.insert(p->required);
    }
  }
  // Kept apart from the file counts, because the words after a copying verb are held to this one
  // number.
  c.wouldCopy = f.wouldCopy;
  c.planned = f.planned;
  return c;
}

// The text has to be trimmed already. A quote or bracket after the full stop makes the test fail.
bool endsSentence(std::string_view trimmed) {
  return !trimmed.empty() && sentencePunctuation.find(trimmed.back()) != std::string_view::npos;
}

// Works on a copy and returns it with one reason for each thing dropped, plus one if the list of
// suggestions is cut; no reasons means the output passed unchanged apart from the order of its
// suggestions.
std::pair<AgentOutput, std::vector<std::string>> check(const AgentOutput& output,
                                                       const AgentFacts& facts, AgentTask task) {
  AgentOutput out = output;
  std::vector<std::string> reasons;
  // value points into out, so a reset through it empties the field of the copy that is returned.
  struct Field {
    std::optional<std::string>* value;
    const char* label;
    std::size_t limit;
    bool sentence;
    bool asked;
  };
  // Limits count characters as grapheme clusters. The tag alone needs no closing mark, and an
  // explanation is kept only if the facts also give rise to an escalation.
  Field fields[] = {
      {&out.whyLine, "why line", 120, true, task == AgentTask::plan},
      {&out.tag, "tag", 40, false, task == AgentTask::plan},
      {&out.explanation, "explanation", 200, true,
       task == AgentTask::escalate && Escalation::build(facts).has_value()},
      {&out.receiptSummary, "receipt summary", 200, true, task == AgentTask::handBack},
  };
  // Fields the task didn't ask for go first, so the text check below skips them and each gets a
  // single reason.
  for (Field& field : fields) {
    if (*field.value && !field.asked) {
      field.value->reset();
      reasons.push_back(std::string(field.label) + ": not asked for");
    }
  }
  if (task != AgentTask::handBack && !out.suggestions.empty()) {
    out.suggestions.clear();
    reasons.push_back("suggestions: not asked for");
  }

  const auto allowedNumbers = factNumbers(facts);
  const auto names = factNames(facts);
  const std::optional<Counts> counts = factCounts(facts);
  const auto labels = copyLabels(facts);

  for (Field& field : fields) {
    if (!*field.value) continue;
    auto reason = checkText(**field.value, field.limit, allowedNumbers, names, counts, labels);
    // Asked only of a text that passed checkText, so an earlier reason isn't overwritten.
    if (!reason && field.sentence && !endsSentence(trimWhitespace(**field.value))) {
      reason = "isn't a sentence";
    }
    if (reason) {
      field.value->reset();
      reasons.push_back(std::string(field.label) + ": " + *reason);
    }
  }

  const auto allowed = availableTools(facts);
  std::set<AgentTool> seen;
  std::vector<AgentSuggestion> kept;
  // The order of the branches matters. A tool is marked as seen once it is found available, even
  // if its label then fails, so a later suggestion of the same tool is dropped as repeated.
  for (const AgentSuggestion& s : out.suggestions) {
    const std::string id(rawValue(s.tool));
    if (!allowed.count(s.tool)) {
      reasons.push_back("suggestion " + id + ": not available for this run");
    } else if (!seen.insert(s.tool).second) {
      reasons.push_back("suggestion " + id + ": repeated");
    } else if (auto reason = checkText(s.label, 60, allowedNumbers, names, counts, labels)) {
      reasons.push_back("suggestion " + id + ": " + *reason);
    } else {
      kept.push_back(s);
    }
  }
  // Sorting comes before the cut, so the three with the lowest priority values remain. It is
  // stable, which keeps suggestions of equal priority in the order they came in.
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
    return priority(a.tool) < priority(b.tool);
  });
  if (kept.size() > 3) {
    kept.resize(3);
    reasons.push_back("suggestions: more than 3");
  }
  out.suggestions = std::move(kept);
  return {std::move(out), std::move(reasons)};
}

// Applies the tests of a sentence field in check, but with its own limit and no regard to a task.
// The caller gets the reason and decides what happens to the text.
std::optional<std::string> checkAnswer(std::string_view text, const AgentFacts& facts) {
  const std::string_view trimmed = trimWhitespace(text);
  auto reason = checkText(trimmed, 280, factNumbers(facts), factNames(facts), factCounts(facts),
                          copyLabels(facts));
  if (reason) return reason;
  if (!endsSentence(trimmed)) return std::string("isn't a sentence");
  return std::nullopt;
}

}  // namespace vessik::agent::AgentGuard
