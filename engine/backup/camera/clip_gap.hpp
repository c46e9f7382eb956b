#pragma once
// A run of clip numbers missing from the middle of a card's sequence.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backup/camera/camera_preset.hpp"
#include "engine/core/json_fields.hpp"

namespace vessik {

struct ClipGap {
  int first = 0;   // first missing number
  int last = 0;    // last missing number (first <= last)
  int digits = 0;  // digits of the sequence's numbers, leading zeros included

  bool operator==(const ClipGap&) const = default;

  /// Looks at the last component of each path (names only; no file is opened) and reports every
  /// run of missing numbers between two present ones that are 2 to 100 apart: grouped by sequence
  /// (sequence keys in plain string order), ascending within one. Only names whose lower-cased
  /// extension is in the preset's keep set count; the preset "iphone" never has gaps. Pure.
  static std::vector<ClipGap> find(const std::vector<std::string>& paths,
                                   const CameraPreset& preset);

  /// A name's place in a numbered sequence: the sequence key ("IMG_#4", "gopro"), the number and
  /// its digit count. nullopt for a name without a clip number.
  struct Numbered {
    std::string key;
    int number = 0;
    int digits = 0;
    bool operator==(const Numbered&) const = default;
  };
  static std::optional<Numbered> clipNumber(std::string_view name, const CameraPreset& preset);
};

/// {"first", "last", "digits"}, all integers, all required when reading.
template <>
inline constexpr auto json::codec<ClipGap> = json::record(json::field("first", &ClipGap::first),
                                                          json::field("last", &ClipGap::last),
                                                          json::field("digits", &ClipGap::digits));

json::Value toJson(const ClipGap& gap);
/// Throws json::DecodeError.
ClipGap clipGapFromJson(const json::Value& value, const json::Path& path = {});

}  // namespace vessik
