#pragma once
// A run of clip numbers missing from the middle of a card's sequence.

#include <vector>

#include "engine/core/json.hpp"

namespace vessik {

struct ClipGap {
  int first = 0;   // first missing number
  int last = 0;    // last missing number (first <= last)
  int digits = 0;  // digits of the sequence's numbers, leading zeros included

  bool operator==(const ClipGap&) const = default;
};

/// {"first", "last", "digits"}, all integers, all required when reading.
json::Value toJson(const ClipGap& gap);
/// Throws json::DecodeError.
ClipGap clipGapFromJson(const json::Value& value, const json::Path& path = {});

}  // namespace vessik
