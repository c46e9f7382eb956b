#pragma once
// Calendar questions of the collections about one date: its Gregorian year, month and day in a
// time zone, and month names in a locale.

#include <string>
#include <string_view>

#include "engine/core/calendar_day.hpp"

namespace vessik::Collections {

using vessik::CalendarDay;

/// The Gregorian day of date in zone (an Olson id; empty: the process's current zone). A date
/// that is not a finite number reads as 1 January 1970. Never fails.
CalendarDay calendarDay(Date date, std::string_view zone = {});

/// The locale ICU uses for the user's texts (from the process's environment).
std::string currentLocaleName();

}  // namespace vessik::Collections
