#pragma once
// The Gregorian year, month and day of a date in a time zone.

#include <string_view>

#include "engine/core/dates.hpp"

namespace vessik {

struct CalendarDay {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31

  bool operator==(const CalendarDay&) const = default;
};

/// The proleptic Gregorian day of date in zone (an Olson id; empty: the process's current zone),
/// from a calendar kept per thread and zone. A date that is not a finite number, or a zone ICU
/// cannot use, reads as 1 January 1970. Never fails.
CalendarDay gregorianDay(Date date, std::string_view zone);

}  // namespace vessik
