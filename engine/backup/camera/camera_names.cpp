/*
 * Turns the make, model and folder names found on a card into a catalog preset and a short display
 * name. Both preset lookups bring the text to one letter case and walk a fixed table in which the
 * first hit wins, returning a copy of the catalog entry. The display name then builds on the
 * chosen preset: its make comes first, followed by the model's words with repeated brand words
 * dropped and long capital words recased.
 */
#include "engine/backup/camera/camera_names.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <set>
#include <utility>
#include <vector>

#include "engine/core/text.hpp"

namespace vessik::CameraNames {

namespace {

using PresetFn = const CameraPreset& (*)();

/// Words split at single spaces; runs of spaces make no empty words.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // The last word sets end to the text's size, so start moves one past it and the loop stops; an
  // empty text makes one pass and adds nothing.
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string_view trimCommas(std::string_view word) {
  while (!word.empty() && word.front() == ',') word.remove_prefix(1);
  while (!word.empty() && word.back() == ',') word.remove_suffix(1);
  return word;
}

/// Every character an upper-case letter (digits, hyphens and lower case fail).
bool allUppercase(std::string_view word) {
  // Walks code points rather than bytes, so accented capitals count as letters. U8_NEXT gives a
  // negative value for malformed UTF-8, which fails the word.
  const auto* s = reinterpret_cast<const uint8_t*>(word.data());
  auto length = static_cast<int32_t>(word.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0 || !u_isUUppercase(c)) return false;
  }
  return !word.empty();
}

/// LUMIX -> Lumix: the first character stays, the rest goes to lower case.
std::string recased(std::string_view word) {
  // Steps over one whole code point, so a multi-byte first letter is not cut in half. The caller
  // passes only words of more than three graphemes, so there is a first character to step over.
  const auto* s = reinterpret_cast<const uint8_t*>(word.data());
  int32_t first = 0;
  U8_FWD_1(s, first, static_cast<int32_t>(word.size()));
  return std::string(word.substr(0, static_cast<std::size_t>(first))) +
         lowercased(word.substr(static_cast<std::size_t>(first)));
}

}  // namespace

std::optional<CameraPreset> preset(const std::optional<std::string>& make,
                                   const std::optional<std::string>& model) {
  const std::string m = lowercased(make.value_or(""));
  // The model is consulted only in the Pentax test, which has to run before the table because a
  // make containing "ricoh" would match there.
  const std::string d = lowercased(model.value_or(""));
  // Pentax bodies carry Ricoh's company name as their make; the model tells them apart.
  if (startsWith(d, "pentax") || m.find("pentax") != std::string::npos) {
    return CameraPreset::pentax();
  }
  static const std::pair<const char*, PresetFn> brands[] = {
      {"gopro", &CameraPreset::gopro},
      {"apple", &CameraPreset::iphone},
      {"sony", &CameraPreset::sony},
      {"dji", &CameraPreset::dji},
      {"insta360", &CameraPreset::insta360},
      {"arashi", &CameraPreset::insta360},
      {"canon", &CameraPreset::canon},
      {"nikon", &CameraPreset::nikon},
      {"fujifilm", &CameraPreset::fujifilm},
      {"fuji", &CameraPreset::fujifilm},
      {"panasonic", &CameraPreset::panasonic},
      {"olympus", &CameraPreset::olympus},
      {"om digital", &CameraPreset::olympus},
      {"ricoh", &CameraPreset::ricoh},
      {"sigma", &CameraPreset::sigma},
      {"leica", &CameraPreset::leica},
      {"blackmagic", &CameraPreset::blackmagic},
  };
  // The key may stand anywhere in the make, so "NIKON CORPORATION" matches "nikon". A new key that
  // is part of another maker's name would need a place after that maker's entry.
  for (const auto& [key, presetFn] : brands) {
    if (m.find(key) != std::string::npos) return presetFn();
  }
  return std::nullopt;
}

std::optional<CameraPreset> presetForDcimFolder(std::string_view folderName) {
  // The suffixes in the table are upper case, so the folder name is raised to match: "100nikon"
  // and "100NIKON" both end in "NIKON".
  const std::string u = uppercased(folderName);
  static const std::pair<const char*, PresetFn> suffixes[] = {
      {"NIKON", &CameraPreset::nikon},     {"_FUJI", &CameraPreset::fujifilm},
      {"_PANA", &CameraPreset::panasonic}, {"OLYMP", &CameraPreset::olympus},
      {"OMSYS", &CameraPreset::olympus},   {"PENTX", &CameraPreset::pentax},
      {"RICOH", &CameraPreset::ricoh},     {"SIGMA", &CameraPreset::sigma},
      {"LEICA", &CameraPreset::leica},
  };
  for (const auto& [suffix, presetFn] : suffixes) {
    if (endsWith(u, suffix)) return presetFn();
  }
  return std::nullopt;
}

std::string displayName(const std::optional<std::string>& make,
                        const std::optional<std::string>& model, const CameraPreset& preset) {
  const std::string_view trimmed = model ? trimBlanks(*model) : std::string_view{};
  if (trimmed.empty()) return preset.make;
  std::vector<std::string_view> modelWords = words(trimmed);

  // Brand words come from the preset's make and the file's own make together. "NIKON CORPORATION"
  // with model "NIKON Z 6_2" gives nikon and corporation; the model's first word is dropped and
  // the result is "Nikon Z 6_2".
  std::set<std::string, std::less<>> brandWords;
  const std::string presetMake = lowercased(preset.make);
  for (auto word : words(presetMake)) brandWords.emplace(word);
  const std::string givenMake = lowercased(make.value_or(""));
  for (auto word : words(givenMake)) brandWords.emplace(word);

  // Only leading brand words go: "Canon EOS Canon R5" keeps its second Canon.
  std::size_t first = 0;
  while (first < modelWords.size() && !brandWords.empty() &&
         brandWords.count(trimCommas(lowercased(modelWords[first]))) > 0) {
    ++first;
  }

  std::string out = preset.make;
  for (std::size_t i = first; i < modelWords.size(); ++i) {
    std::string_view word = modelWords[i];
    out += ' ';
    // Short words such as "EOS" keep their capitals, and so does "DC-S5", whose hyphen and digit
    // fail the all-uppercase test.
    if (graphemeCount(word) > 3 && allUppercase(word)) {
      out += recased(word);
    } else {
      out += word;
    }
  }
  return out;
}

}  // namespace vessik::CameraNames
