#include "engine/collections/calendar_day.hpp"

#include <unicode/locid.h>

#include <cmath>

namespace vessik::Collections {

CalendarDay calendarDay(Date date, std::string_view zone) {
  // Collections read their dates at whole seconds.
  return gregorianDay(Date{std::floor(date.secondsSince1970)}, zone);
}

std::string currentLocaleName() { return icu::Locale::getDefault().getName(); }

}  // namespace vessik::Collections
