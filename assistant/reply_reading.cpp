/*
 * Sorts typed replies by fixed lists of English words. keyText turns a whole reply into one key
 * for isAgreement, isRefusal and startsQuestion, while words cuts it into pieces for tests of
 * single words. The lists hold lower case and are compared exactly, so text has to pass through
 * one of these two first. meansYes uses both routes, the whole key before the first word.
 */
#include "assistant/reply_reading.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <set>

#include "engine/core/text.hpp"

namespace vessik::agent {

namespace ReplyWords {

std::vector<std::string> words(const std::string& text) {
  const std::string lower = lowercased(text);
  std::vector<std::string> out;
  std::string current;
  // i and start are byte offsets into lower, not into text, because a change of case can change a
  // character's length in UTF-8.
  int32_t i = 0;
  const auto* s = reinterpret_cast<const uint8_t*>(lower.data());
  const auto n = static_cast<int32_t>(lower.size());
  while (i < n) {
    const int32_t start = i;
    UChar32 c;
    // Moves i past one whole character and sets c below zero for malformed bytes, which the test
    // of c >= 0 then treats as a separator.
    U8_NEXT(s, i, n, c);
    const bool keep =
        c >= 0 && (u_isalpha(c) || u_charType(c) == U_DECIMAL_DIGIT_NUMBER ||
                   u_charType(c) == U_OTHER_NUMBER || u_charType(c) == U_LETTER_NUMBER);
    if (keep) {
      // Copies the character's bytes as they stand, so words of any script stay whole UTF-8.
      current.append(lower, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
    } else if (!current.empty()) {
      out.push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

std::string keyText(const std::string& reply) {
  std::string lower = lowercased(trimWhitespace(reply));
  std::string_view v = lower;
  while (!v.empty() && (v.front() == '.' || v.front() == '!')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == '.' || v.back() == '!')) v.remove_suffix(1);
  // v only points into the local string, so the result is copied out. Marks inside the reply stay:
  // "Ok. Go!" becomes "ok. go".
  return std::string(v);
}

// The whole key must be in the list: "go ahead" agrees, "go ahead with the second" does not.
bool isAgreement(const std::string& key) {
  static const std::set<std::string> list{"yes",
                                          "yeah",
                                          "yep",
                                          "yup",
                                          "sure",
                                          "ok",
                                          "okay",
                                          "go",
                                          "go ahead",
                                          "do it",
                                          "sounds good",
                                          "recommended",
                                          "the recommended one",
                                          "your pick",
                                          "that",
                                          "y",
                                          "please",
                                          "carry",
                                          "carry it"};
  return list.count(key) > 0;
}

// Shorter than the list of agreements because it judges a word that more words may follow. "that"
// and "go" are left out, as they can begin a reply that confirms nothing.
bool isYesWord(const std::string& word) {
  static const std::set<std::string> list{"yes", "yeah", "yep", "sure", "ok", "okay"};
  return list.count(word) > 0;
}

// Also a match of the whole key, so "no" is found but "no thanks" is not.
bool isRefusal(const std::string& key) {
  static const std::set<std::string> list{"no",    "nope", "nah",  "not that",
                                          "don't", "dont", "stop", "wait"};
  return list.count(key) > 0;
}

bool startsQuestion(const std::string& key) {
  static const char* const openers[] = {"why", "what", "how",   "where",  "when", "which",
                                        "who", "can",  "could", "should", "will", "would",
                                        "is",  "are",  "does",  "do you", "did"};
  for (const char* o : openers) {
    // The added space asks for a whole word with something after it, so "whatever" doesn't count
    // as "what". "do you" is listed as a pair to keep "do it" from reading as a question.
    if (startsWith(key, std::string(o) + " ")) return true;
  }
  return false;
}

bool isFiller(const std::string& word) {
  static const std::set<std::string> list{"the",   "them", "they",  "it",     "its",  "and", "with",
                                          "for",   "use",  "put",   "a",      "an",   "to",  "of",
                                          "as",    "then", "copy",  "please", "just", "i",   "want",
                                          "would", "like", "let's", "lets"};
  return list.count(word) > 0;
}

}  // namespace ReplyWords

bool ReplyReading::meansYes(const std::string& reply) {
  const std::string key = ReplyWords::keyText(reply);
  if (ReplyWords::isAgreement(key)) return true;
  const auto words = ReplyWords::words(reply);
  // Lets a yes word carry a few more: "ok do it" is three words and confirms. From five words on,
  // the reply may hold a condition or another wish, so "yes but put them on the other drive" does
  // not. The test for empty comes first because front() needs an element.
  return !words.empty() && words.size() < 5 && ReplyWords::isYesWord(words.front());
}

}  // namespace vessik::agent
