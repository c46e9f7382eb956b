#include "engine/backup/camera/clip_gap.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine/backup/camera/file_names.hpp"
#include "engine/core/text.hpp"

namespace vessik {

namespace {

// Into out, whose room is kept: a card's names are looked at one after another.
void codePoints(std::string_view text, std::vector<UChar32>& out) {
  out.clear();
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    out.push_back(c);
  }
}

bool isAsciiDigit(UChar32 c) { return c >= '0' && c <= '9'; }

/// Decimal value of ASCII digits; nullopt when any is another kind of digit (such text does not
/// read as a number).
std::optional<int> asciiNumber(const UChar32* digits, std::size_t count) {
  int value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!isAsciiDigit(digits[i])) return std::nullopt;
    value = value * 10 + (digits[i] - '0');
  }
  return value;
}

/// ^G[XHLSP]\d{2}(\d{4})$ or ^GOPR(\d{4})$ on the upper-cased stem.
std::optional<int> goproNumber(const std::vector<UChar32>& t) {
  if (t.size() != 8) return std::nullopt;
  const bool chaptered =
      t[0] == 'G' && (t[1] == 'X' || t[1] == 'H' || t[1] == 'L' || t[1] == 'S' || t[1] == 'P') &&
      u_isdigit(t[2]) && u_isdigit(t[3]);
  const bool classic = t[0] == 'G' && t[1] == 'O' && t[2] == 'P' && t[3] == 'R';
  if (!chaptered && !classic) return std::nullopt;
  for (std::size_t i = 4; i < 8; ++i) {
    if (!u_isdigit(t[i])) return std::nullopt;
  }
  return asciiNumber(&t[4], 4);
}

/// A letter, "_" or "-"; marks count as part of the letter they follow.
bool allowedBeforeNumber(UChar32 c, bool afterLetter) {
  if (c == '_' || c == '-') return true;
  const auto mask = U_GET_GC_MASK(c);
  if (mask & U_GC_L_MASK) return true;
  return afterLetter && (mask & U_GC_M_MASK);
}

struct Sequence {
  int digits = 0;
  std::set<int> numbers;
};

struct PlainOrder {
  bool operator()(const std::string& a, const std::string& b) const { return plainLess(a, b); }
};

// ClipGap::clipNumber with the name's code points in t.
std::optional<ClipGap::Numbered> numberOf(std::string_view name, const CameraPreset& preset,
                                          std::vector<UChar32>& t) {
  const std::size_t dot = name.rfind('.');
  const std::string upper = uppercased(dot == std::string_view::npos ? name : name.substr(0, dot));
  codePoints(upper, t);

  if (preset.id == "gopro") {
    // Chapters of one clip (GX01..., GX02...) share its number; photos and clips share one run.
    auto number = goproNumber(t);
    if (!number) return std::nullopt;
    return ClipGap::Numbered{"gopro", *number, 4};
  }

  // \d{4,5}$: the trailing run of digits, at most five of them.
  std::size_t run = 0;
  while (run < t.size() && u_isdigit(t[t.size() - 1 - run])) ++run;
  if (run < 4) return std::nullopt;
  const std::size_t digits = std::min<std::size_t>(run, 5);
  const std::size_t start = t.size() - digits;
  bool afterLetter = false;
  for (std::size_t i = 0; i < start; ++i) {
    if (t[i] < 0 || !allowedBeforeNumber(t[i], afterLetter)) return std::nullopt;
    afterLetter = (U_GET_GC_MASK(t[i]) & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
  }
  auto number = asciiNumber(&t[start], digits);
  if (!number) return std::nullopt;
  // The prefix is the upper-cased text before the digits, byte for byte.
  std::size_t prefixBytes = 0;
  for (std::size_t i = 0; i < start; ++i) prefixBytes += static_cast<std::size_t>(U8_LENGTH(t[i]));
  std::string key = upper.substr(0, prefixBytes) + "#" + std::to_string(digits);
  return ClipGap::Numbered{std::move(key), *number, static_cast<int>(digits)};
}

}  // namespace

std::optional<ClipGap::Numbered> ClipGap::clipNumber(std::string_view name,
                                                     const CameraPreset& preset) {
  std::vector<UChar32> points;
  return numberOf(name, preset, points);
}

std::vector<ClipGap> ClipGap::find(const std::vector<std::string>& paths,
                                   const CameraPreset& preset) {
  if (preset.id == "iphone") return {};
  std::map<std::string, Sequence, PlainOrder> sequences;
  std::vector<UChar32> points;  // of each name in turn, in one room
  for (const auto& path : paths) {
    const std::string_view name = lastPathComponent(path);
    if (preset.keep.find(lowercased(fileExtension(name))) == preset.keep.end()) continue;
    auto numbered = numberOf(name, preset, points);
    if (!numbered) continue;
    auto [it, added] = sequences.try_emplace(numbered->key);
    if (added) it->second.digits = numbered->digits;
    it->second.numbers.insert(numbered->number);
  }
  std::vector<ClipGap> gaps;
  for (const auto& [key, sequence] : sequences) {
    int previous = 0;
    bool first = true;
    for (int number : sequence.numbers) {
      // Steps above 100 are more likely a new card or a reset counter than lost clips.
      if (!first && number - previous >= 2 && number - previous <= 100) {
        gaps.push_back(ClipGap{previous + 1, number - 1, sequence.digits});
      }
      previous = number;
      first = false;
    }
  }
  return gaps;
}

json::Value toJson(const ClipGap& gap) { return json::encode(gap); }

ClipGap clipGapFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<ClipGap>(value, path);
}

}  // namespace vessik
