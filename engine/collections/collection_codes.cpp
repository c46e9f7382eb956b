/*
 * Turns collection names into short codes that differ from those already taken. makeCode
 * upper-cases a name, keeps what capitalLetters lets through and tries combinations of those
 * letters; when none is free, uniqueCode puts a number in place of the last characters. The taken
 * set is only read here, so a caller must add each code it receives before asking for the next.
 */
#include "engine/collections/collection_codes.hpp"

#include <unicode/uchar.h>

#include <vector>

#include "engine/collections/code_points.hpp"
#include "engine/core/text.hpp"

namespace vessik::Collections {

namespace {

bool isCapital(UChar32 c) {
  const int8_t type = u_charType(c);
  return type == U_UPPERCASE_LETTER || type == U_TITLECASE_LETTER;
}

bool isVowel(UChar32 c) { return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U'; }

// The first n characters (code points) of text.
std::string prefixCharacters(std::string_view text, std::size_t n) {
  std::string out;
  std::size_t taken = 0;
  for (const CodePoint& c : codePoints(text)) {
    if (taken++ == n) break;
    appendUtf8(out, c.value);
  }
  return out;
}

}  // namespace

std::string capitalLetters(std::string_view text) {
  std::string out;
  for (const CodePoint& c : codePoints(text)) {
    if (isCapital(c.value)) appendUtf8(out, c.value);
  }
  return out;
}

std::string makeCode(std::string_view name, const std::set<std::string>& taken) {
  std::vector<UChar32> letters;
  for (const CodePoint& c : codePoints(capitalLetters(uppercased(name))))
    letters.push_back(c.value);
  // Letters of scripts without case are not capitals either, so a name written wholly in them also
  // ends here.
  if (letters.empty()) return uniqueCode("XXX", taken);

  const UChar32 lead = letters.front();
  std::vector<UChar32> candidates;
  for (std::size_t i = 1; i < letters.size(); ++i) {
    if (!isVowel(letters[i])) candidates.push_back(letters[i]);
  }
  // With only vowels after the lead, the vowels serve instead: "Aia" gives AIA.
  if (candidates.empty()) candidates.assign(letters.begin() + 1, letters.end());

  for (std::size_t i = 0; i < candidates.size(); ++i) {
    for (std::size_t j = i + 1; j < candidates.size(); ++j) {
      std::string code;
      appendUtf8(code, lead);
      appendUtf8(code, candidates[i]);
      appendUtf8(code, candidates[j]);
      if (!taken.count(code)) return code;
    }
  }

  // Reached with fewer than two candidates or with every pair taken. "Bo" pads to BOXX and is cut
  // to BOX; a full set of TL pairs falls back to TLK, which uniqueCode numbers.
  std::string padded;
  appendUtf8(padded, lead);
  for (UChar32 c : candidates) appendUtf8(padded, c);
  padded += "XX";
  return uniqueCode(prefixCharacters(padded, 3), taken);
}

std::string uniqueCode(std::string_view code, const std::set<std::string>& taken) {
  std::string wanted(code);
  if (!taken.count(wanted)) return wanted;
  for (int n = 1; n <= 99; ++n) {
    const std::string number = std::to_string(n);
    // Stopping at 99 leaves at least one character of the code before the number.
    const std::size_t keep = 3 - number.size();
    std::string candidate = prefixCharacters(code, keep) + number;
    if (!taken.count(candidate)) return candidate;
  }
  return wanted;
}

}  // namespace vessik::Collections
