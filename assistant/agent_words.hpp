#pragma once
// How the assistant words lists, counts, dates, byte sizes and clip-number ranges. Pure; the same
// text whatever the user's locale and zone.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/dates.hpp"

namespace vessik::agent::AgentWords {

/// "" / "a" / "a and b" / "a, b and c".
std::string list(const std::vector<std::string>& items);
/// "1 clip", "0 clips", "3 clips".
std::string count(std::int64_t n, const std::string& noun);
/// "Mar 4" in UTC.
std::string day(Date date);
/// "Mar 2024" in UTC.
std::string month(Date date);
/// Decimal units: "999 bytes", "1.5 MB", "10 KB", "1000 MB".
std::string size(std::int64_t bytes);
/// "0042" or "0042 to 0050": numbers padded with zeros to `digits`.
std::string clipRange(std::int64_t first, std::int64_t last, std::int64_t digits);

}  // namespace vessik::agent::AgentWords
