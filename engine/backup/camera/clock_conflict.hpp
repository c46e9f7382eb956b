#pragma once
// Files whose date looks like a camera clock that was never set, and the test that finds them.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/dates.hpp"
#include "engine/core/json_fields.hpp"

namespace vessik {

/// Recognises the default date of a camera clock that was never set.
namespace CameraClock {

/// The years a never-set clock starts in.
inline constexpr int unsetYears[] = {1970, 1980, 2000, 2001, 2010, 2015, 2016};
/// A date counts when it lies less than this many days after the start of one of those years.
inline constexpr int windowDays = 31;

/// True when the date (read in UTC, never a local zone) falls within January of one of the
/// unset years. Pure; any thread.
bool looksUnset(Date date);

}  // namespace CameraClock

struct ClockConflict {
  std::vector<std::string> files;          // source paths, in the order of the run's items
  Date date;                               // earliest of their dates
  std::optional<std::string> batchFolder;  // folder most of the other files go to
  std::optional<Date> batchDate;           // present exactly when batchFolder is

  bool operator==(const ClockConflict&) const = default;
};

template <>
inline constexpr auto json::codec<ClockConflict> = json::record(
    json::field("files", &ClockConflict::files), json::field("date", &ClockConflict::date),
    json::field("batchFolder", &ClockConflict::batchFolder),
    json::field("batchDate", &ClockConflict::batchDate));

/// "files" and "date" always; "batchFolder" and "batchDate" only when present. Dates in the
/// given style (ISO 8601 in pretty files, seconds since 2001 in compact ones).
json::Value toJson(const ClockConflict& conflict, json::DateStyle style);
/// Requires "files" and "date"; the batch keys may be missing or null. Throws json::DecodeError.
ClockConflict clockConflictFromJson(const json::Value& value, json::DateStyle style,
                                    const json::Path& path = {});

}  // namespace vessik
