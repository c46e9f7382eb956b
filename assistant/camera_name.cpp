/*
 * Asks the model for a camera's name and keeps it only when it passes strict checks. cameraName
 * takes the raw answer from brain_, strips the punctuation around it and hands it to
 * cameraNameProblem, which returns the first reason to refuse it, or none. An accepted name must
 * also differ from the names the code can build itself. Every failure ends in nullopt, so callers
 * must be ready to go without a name.
 */
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <set>

#include "assistant/agent_guard.hpp"
#include "assistant/brain_prompt.hpp"
#include "assistant/vessik_agent.hpp"
#include "engine/backup/camera/camera_names.hpp"
#include "engine/core/regex.hpp"
#include "engine/core/text.hpp"

namespace vessik::agent {

namespace {

// Hands f each code point with the bytes it came from. U8_NEXT moves i forward and gives a
// negative c for ill-formed UTF-8, so callbacks test c >= 0 before they accept a character.
template <class F>
void forEachScalar(std::string_view text, F&& f) {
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

bool isNumeric(UChar32 c) {
  const auto t = u_charType(c);
  return c >= 0 && (t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER);
}

std::vector<std::string> spaceWords(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // Runs one step past the text so that the last word is stored too; runs of spaces give no empty
  // words.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ' ') {
      if (i > start) out.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// Collects single numeric characters, not whole numbers: "AB-12 III," gives {1, 2, 3}. A Roman
// numeral counts only as a word of its own, once commas and dots are trimmed, so the V in "X10V"
// is ignored.
std::set<std::string> digitSet(std::string_view text) {
  std::set<std::string> out;
  for (std::string word : spaceWords(text)) {
    std::string_view w = word;
    while (!w.empty() && (w.front() == ',' || w.front() == '.')) w.remove_prefix(1);
    while (!w.empty() && (w.back() == ',' || w.back() == '.')) w.remove_suffix(1);
    static const std::pair<const char*, const char*> roman[] = {
        {"II", "2"}, {"III", "3"}, {"IV", "4"}, {"V", "5"}, {"VI", "6"}};
    std::string piece(w);
    for (auto [numeral, digit] : roman) {
      if (piece == numeral) piece = digit;
    }
    forEachScalar(piece, [&](UChar32 c, std::string_view bytes) {
      if (isNumeric(c)) out.emplace(bytes);
    });
  }
  return out;
}

/// Lower case, letters and numbers only.
std::string nameKey(std::string_view name) {
  std::string out;
  forEachScalar(lowercased(name), [&](UChar32 c, std::string_view bytes) {
    if (c >= 0 && (u_isalpha(c) || isNumeric(c))) out += bytes;
  });
  return out;
}

}  // namespace

std::optional<std::string> VessikAgent::cameraNameProblem(const std::string& name,
                                                          const std::string& brand,
                                                          const std::optional<std::string>& model) {
  if (name.empty()) return "empty";
  if (graphemeCount(name) > 32) return "longer than 32 characters";
  // The added space makes the brand a whole word and refuses a name that is the brand alone.
  if (!startsWith(lowercased(name), lowercased(brand) + " ")) return "doesn't start with " + brand;
  if (spaceWords(name).size() > 5) return "more than 5 words";
  bool allowed = true;
  forEachScalar(name, [&](UChar32 c, std::string_view) {
    const auto mask = U_GET_GC_MASK(c);
    const bool letterMarkNumber = c >= 0 && (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK));
    if (!letterMarkNumber && c != ' ' && c != '-' && c != '+' && c != '.') allowed = false;
  });
  if (!allowed) return "has characters a name doesn't";
  // Compiled once. The optional entries keep this list in step with forbiddenWords(), whose index
  // supplies the word for the message; a pattern that didn't compile is skipped. With \b only in
  // front, a forbidden word also matches as the start of a longer one.
  static const std::vector<std::optional<Regex>> forbidden = [] {
    std::vector<std::optional<Regex>> list;
    for (const auto& word : AgentGuard::forbiddenWords()) list.push_back(Regex::make("\\b" + word));
    return list;
  }();
  const std::string lower = lowercased(name);
  for (std::size_t i = 0; i < forbidden.size(); ++i) {
    if (forbidden[i] && forbidden[i]->found(lower)) {
      return "says \"" + AgentGuard::forbiddenWords()[i] + "\"";
    }
  }
  if (model) {
    // Numbers in the brand itself don't count. For model "AB-12 III", the rest "AB 12 3" passes,
    // and "AB 12" fails because the 3 is gone.
    const std::string withoutBrand =
        name.substr(BrainPrompt::prefixCharacters(name, graphemeCount(brand)).size());
    if (digitSet(*model) != digitSet(withoutBrand)) return "its numbers don't match " + *model;
  }
  return std::nullopt;
}

std::optional<std::string> VessikAgent::cameraName(const std::optional<std::string>& make,
                                                   const std::string& model,
                                                   const std::string& brand,
                                                   std::stop_token stop) const {
  if (!brain_) return std::nullopt;
  const CameraPreset preset = CameraNames::preset(make, model).value_or(CameraPreset::other());
  const std::string codeName = CameraNames::displayName(make, model, preset);
  std::string answer;
  try {
    answer = brain_->cameraName(make, model, brand, stop);
  } catch (...) {
    return std::nullopt;
  }
  std::string_view cleaned = trimWhitespace(answer);
  while (!cleaned.empty() && (cleaned.front() == '.' || cleaned.front() == '"')) {
    cleaned.remove_prefix(1);
  }
  while (!cleaned.empty() && (cleaned.back() == '.' || cleaned.back() == '"')) {
    cleaned.remove_suffix(1);
  }
  const std::string name(cleaned);
  if (cameraNameProblem(name, brand, model)) return std::nullopt;
  // Case, spaces and punctuation don't make a name new: "AB-12" and "ab 12" share the key "ab12".
  if (nameKey(name) == nameKey(codeName)) return std::nullopt;
  if (nameKey(name) == nameKey(brand + " " + model)) return std::nullopt;
  return name;
}

}  // namespace vessik::agent
