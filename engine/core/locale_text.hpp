#pragma once
// Numbers and dates in the user's current locale (ICU's default locale and time zone), for text
// people read. Machine formats use formatDate with en_US_POSIX instead.

#include <cstdint>
#include <string>

#include "engine/core/dates.hpp"

namespace vessik {

/// The system's time zone id as it is now (TZ, else /etc/localtime), read afresh on every call so
/// that a changed zone shows at once; "" when the system names none.
std::string currentZoneId();

/// The integer in the current locale's format, with its grouping separators ("12,345" in en_US).
std::string groupedInteger(std::int64_t value);

/// The date in the current locale's abbreviated (medium) date style and short time style, in the
/// current time zone ("May 3, 2024, 10:15 AM" in en_US).
std::string localDateTime(Date date);

}  // namespace vessik
