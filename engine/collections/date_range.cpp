/*
 * Writes a span of dates as short text, reducing both ends to calendar days in one zone, so that
 * two moments of the same day read as a single day.
 */
#include "engine/collections/date_range.hpp"

#include "engine/collections/calendar_day.hpp"

namespace vessik::Collections {

std::string rangeText(Date first, Date last, Date reference, std::string_view zone) {
  const CalendarDay from = calendarDay(first, zone);
  const CalendarDay to = calendarDay(last, zone);
  const std::string suffix =
      from.year != calendarDay(reference, zone).year ? ", " + std::to_string(from.year) : "";
  std::string text = formatDate(first, "MMM d", zone, "en_US");
  if (from == to) return text + suffix;
  text += " to ";
  // Comparing the year too keeps March 2023 to March 2024 from reading as one month.
  if (from.year == to.year && from.month == to.month) {
    text += std::to_string(to.day);
  } else {
    text += formatDate(last, "MMM d", zone, "en_US");
  }
  return text + suffix;
}

}  // namespace vessik::Collections
