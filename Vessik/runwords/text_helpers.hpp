#pragma once
// Small phrases every sentence of a run is built from: byte counts, durations, lists, clip
// ranges, dates, transfer rates and folder titles. Pure functions; none fails.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backup/records/engine_event.hpp"
#include "engine/core/dates.hpp"

namespace vessik::app {

/// "999 bytes", "1.5 MB", "10 KB", "1000 KB": decimal units up to PB. Below 10 of a unit, one
/// fraction digit in the current locale's digits and decimal separator; otherwise a whole number
/// rounded half away from zero, without grouping.
std::string byteText(std::int64_t bytes);

/// "1 min" from 60 seconds on (rounded half away from zero), else "Ns" with at least 1.
std::string durationText(std::int64_t seconds);

/// "1 file"; otherwise the count in the current locale's integer format with its grouping and the
/// noun with an "s" ("0 files", "1,234 new files").
std::string countNoun(std::int64_t count, const std::string& noun);

/// "A", "A and B", "A, B and C"; empty for no item.
std::string listPhrase(const std::vector<std::string>& items);

/// "0042" or "0042 to 0050": numbers padded with zeros to digits characters, never cut.
std::string clipRangeText(std::int64_t first, std::int64_t last, int digits);

/// "Jan 5, 2024": the UTC day in US English, whatever the zone and language.
std::string shortDateText(Date date);

/// "84 MB/s checked · 3 min left": the rate and time left of the bytes checked on the copies. A
/// rate that is not finite or does not fit reads as 0 MB/s.
std::string speedText(const ProgressEvent& progress);

/// "August 2024" for "2024/2024-08-August", "2024-08-15, 2024" for "2024/2024-08-15", otherwise
/// the path's last component.
std::string folderTitle(std::string_view path);

/// A count with the current locale's digits and grouping ("1,234" in English).
std::string groupedNumber(long long number);
/// The text with its first character upper-cased (that character only, in the current locale).
std::string capitalizedFirst(std::string_view text);

}  // namespace vessik::app
