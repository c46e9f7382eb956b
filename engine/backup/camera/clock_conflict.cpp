/*
 * Tells whether a date falls in the opening days of one of the listed years, and passes conflict
 * records to and from JSON through the codec in the header. The date test depends on its argument
 * alone.
 */
#include "engine/backup/camera/clock_conflict.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vessik {

namespace CameraClock {

bool looksUnset(Date date) {
  // Infinity and NaN have no whole-second value, so they must be turned away before the cast
  // below.
  if (!std::isfinite(date.secondsSince1970)) return false;
  using namespace std::chrono;
  // Whole seconds toward the past, so 23:59:59.5 on 31 December stays in its year.
  const auto seconds = static_cast<long long>(std::floor(date.secondsSince1970));
  const sys_days day = floor<days>(sys_seconds{std::chrono::seconds{seconds}});
  const year_month_day ymd{day};
  const int year = static_cast<int>(ymd.year());
  if (std::find(std::begin(unsetYears), std::end(unsetYears), year) == std::end(unsetYears)) {
    return false;
  }
  const sys_days start{ymd.year() / January / 1};
  const double startSeconds =
      static_cast<double>(duration_cast<std::chrono::seconds>(start.time_since_epoch()).count());
  // Uses the unrounded seconds: 31 January at noon gives 30.5 and counts, 1 February at midnight
  // gives exactly 31 and does not.
  const double elapsedDays = (date.secondsSince1970 - startSeconds) / 86400.0;
  return elapsedDays > -1 && elapsedDays < windowDays;
}

}  // namespace CameraClock

json::Value toJson(const ClockConflict& conflict, json::DateStyle style) {
  return json::encode(conflict, style);
}

ClockConflict clockConflictFromJson(const json::Value& value, json::DateStyle style,
                                    const json::Path& path) {
  return json::decode<ClockConflict>(value, path, style);
}

}  // namespace vessik
