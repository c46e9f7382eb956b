/*
 * Builds short English phrases from plain values; dates are formatted with a fixed zone and
 * locale, so the user's settings don't change the wording.
 */
#include "assistant/agent_words.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace vessik::agent::AgentWords {

std::string list(const std::vector<std::string>& items) {
  if (items.empty()) return "";
  if (items.size() == 1) return items[0];
  std::string out;
  for (std::size_t i = 0; i + 1 < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += items[i];
  }
  return out + " and " + items.back();
}

std::string count(std::int64_t n, const std::string& noun) {
  if (n == 1) return "1 " + noun;
  return std::to_string(n) + " " + noun + "s";
}

std::string day(Date date) { return formatDate(date, "MMM d", "UTC", "en_US_POSIX"); }

std::string month(Date date) { return formatDate(date, "MMM yyyy", "UTC", "en_US_POSIX"); }

// The unit is picked before rounding: 1,500,000 bytes goes 1500 KB, then 1.5 MB, while 999,999
// stays at 999.999 KB and reads "1000 KB". Values past the last unit stay in PB.
std::string size(std::int64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + " bytes";
  static const char* const units[] = {"KB", "MB", "GB", "TB", "PB"};
  double value = static_cast<double>(bytes) / 1000.0;
  std::size_t unit = 0;
  while (value >= 1000.0 && unit + 1 < std::size(units)) {
    value /= 1000.0;
    ++unit;
  }
  if (value < 10.0) return fmt::format("{:.1f} {}", value, units[unit]);
  return fmt::format("{:.0f} {}", std::round(value), units[unit]);
}

// The width is a minimum: 12345 with 4 digits is written in full, and equal ends give a single
// number.
std::string clipRange(std::int64_t first, std::int64_t last, std::int64_t digits) {
  // No camera writes more than a handful of digits; a wild count from a file must not make a
  // string of gigabytes.
  const int width = static_cast<int>(std::clamp<std::int64_t>(digits, 0, 64));
  auto pad = [width](std::int64_t n) { return fmt::format("{:0{}}", n, width); };
  if (first == last) return pad(first);
  return pad(first) + " to " + pad(last);
}

}  // namespace vessik::agent::AgentWords
