#pragma once
// The settings sidebar's lines under the mascot: the tone and run count, and how much the
// history has carried.

#include <cstdint>
#include <optional>
#include <string>

#include "Vessik/foundation/vessik_look.hpp"

namespace vessik::app::settings {

/// "Calm", "Hype", "Just the facts".
std::string toneWord(VessikTone tone);
/// "No runs yet", "1 run", "12 runs" (no grouping).
std::string runCountText(std::int64_t runs);
/// The tone word, " · ", the run count: "Calm · No runs yet".
std::string runsLine(VessikTone tone, std::int64_t runs);

/// The carried amount (byteText) when something was carried; none for a total of 0 or below.
std::optional<std::string> carriedAmount(std::int64_t totalBytesCopied);
inline constexpr const char* carriedBefore = "Vessik has carried ";
inline constexpr const char* carriedAfter = " for you.";

}  // namespace vessik::app::settings
