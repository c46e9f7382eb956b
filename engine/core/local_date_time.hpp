#pragma once
// Zone-less dates and times read as the local wall clock, including the hour the clocks skip.

#include <optional>
#include <string_view>

#include "engine/core/dates.hpp"

namespace vessik {

/// Reads a zone-less date and time (an ICU pattern such as "yyyy:MM:dd HH:mm:ss", en_US_POSIX) as
/// the wall clock of the process's local zone ($TZ as it is now). The whole text must match and
/// name a real calendar time, else nothing. A time the local clocks skip when they spring forward
/// is read the same distance past the skip's start ("02:30" in a skip from 02:00 to 03:00 is 03:30
/// local); a time they show twice in autumn is the one ICU's strict reading picks.
std::optional<Date> parseLocalDateTime(std::string_view text, std::string_view pattern);

}  // namespace vessik
