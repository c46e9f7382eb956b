/*
 * Compiles a pattern once with ICU and answers each question on a fresh Matcher, which holds the
 * text converted from UTF-8 and a time limit. One status runs through the ICU calls of a question,
 * and ICU calls do nothing once it holds a failure. A failure, running out of time included, gives
 * the same answer as finding nothing: false, nullopt, an empty list or the unchanged text.
 */
#include "engine/core/regex.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace vessik {

// Not changed after make, so copies of a Regex can share it; the state of a match lives in
// Matcher.
struct Regex::Compiled {
  std::unique_ptr<icu::RegexPattern> pattern;
};

Regex::Regex(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}

std::optional<Regex> Regex::make(std::string_view pattern, bool ignoreCase) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError;
  auto compiled = std::make_shared<Compiled>();
  compiled->pattern.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern),
                                                     ignoreCase ? UREGEX_CASE_INSENSITIVE : 0,
                                                     parseError, status));
  if (U_FAILURE(status) || !compiled->pattern) return std::nullopt;
  return Regex(std::move(compiled));
}

namespace {

// A matcher over text that stays alive as long as the matcher: ICU keeps a reference to it.
struct Matcher {
  Matcher(const icu::RegexPattern& pattern, std::string_view text)
      : input(icu::UnicodeString::fromUTF8(text)) {
    matcher.reset(pattern.matcher(input, status));
    if (matcher) matcher->setTimeLimit(Regex::workLimit, status);
  }
  bool ok() const { return matcher && U_SUCCESS(status); }
  // Declared before matcher, so it is destroyed after the matcher that refers to it.
  icu::UnicodeString input;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher;
};

}  // namespace

bool Regex::matchesWhole(std::string_view text) const {
  Matcher m(*compiled_->pattern, text);
  if (!m.ok()) return false;
  bool matched = m.matcher->matches(m.status);
  // A match that hits the time limit reports it through status, so the returned flag alone is not
  // enough.
  return matched && U_SUCCESS(m.status);
}

bool Regex::found(std::string_view text) const {
  Matcher m(*compiled_->pattern, text);
  if (!m.ok()) return false;
  bool matched = m.matcher->find(m.status);
  return matched && U_SUCCESS(m.status);
}

std::optional<std::string> Regex::firstGroup(std::string_view text, int group) const {
  Matcher m(*compiled_->pattern, text);
  // groupCount leaves out group 0, the whole match: for (a)(b) it is 2, and groups 0 to 2 are
  // accepted.
  if (!m.ok() || group < 0 || group > m.matcher->groupCount()) return std::nullopt;
  if (!m.matcher->find(m.status) || U_FAILURE(m.status)) return std::nullopt;
  // A group that took no part in the match starts at -1.
  if (m.matcher->start(group, m.status) < 0 || U_FAILURE(m.status)) return std::nullopt;
  icu::UnicodeString captured = m.matcher->group(group, m.status);
  if (U_FAILURE(m.status)) return std::nullopt;
  std::string out;
  captured.toUTF8String(out);
  return out;
}

std::vector<std::string> Regex::allMatches(std::string_view text) const {
  std::vector<std::string> out;
  Matcher m(*compiled_->pattern, text);
  if (!m.ok()) return out;
  // Each find goes on from the end of the last match, and ICU steps past an empty one, so the loop
  // ends. For \d+ over "a12b3" it collects "12" and "3".
  while (m.matcher->find(m.status) && U_SUCCESS(m.status)) {
    icu::UnicodeString captured = m.matcher->group(m.status);
    if (U_FAILURE(m.status)) break;
    std::string piece;
    captured.toUTF8String(piece);
    out.push_back(std::move(piece));
  }
  // Drops the matches found before a failure, so a partial list is not taken for the whole one.
  if (U_FAILURE(m.status)) out.clear();
  return out;
}

std::string Regex::replaceAll(std::string_view text, std::string_view replacement) const {
  Matcher m(*compiled_->pattern, text);
  if (!m.ok()) return std::string(text);
  // ICU reads $1 in the replacement as a group and a backslash as an escape; naming a group the
  // pattern lacks fails, and the text comes back unchanged.
  icu::UnicodeString replaced =
      m.matcher->replaceAll(icu::UnicodeString::fromUTF8(replacement), m.status);
  if (U_FAILURE(m.status)) return std::string(text);
  std::string out;
  replaced.toUTF8String(out);
  return out;
}

}  // namespace vessik
