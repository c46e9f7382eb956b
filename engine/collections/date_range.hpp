#pragma once
// The text of a span of capture dates, as collection names show it: "Mar 3", "Mar 3 to 9",
// "Mar 28 to Apr 2", "Dec 30 to Jan 2, 2023".

#include <string>
#include <string_view>

#include "engine/core/dates.hpp"

namespace vessik::Collections {

/// The range from first to last, days as "MMM d" in en_US, in the Gregorian calendar of zone (an
/// Olson id; empty: the current zone). The first date's year is added (", 2023") when it differs
/// from the reference date's year. Never fails.
std::string rangeText(Date first, Date last, Date reference, std::string_view zone = {});

}  // namespace vessik::Collections
