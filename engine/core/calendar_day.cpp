/*
 * Finds the calendar day an instant falls on in a zone, through ICU calendars that each thread
 * builds once per zone name and reuses.
 */
#include "engine/core/calendar_day.hpp"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>

namespace vessik {

CalendarDay gregorianDay(Date date, std::string_view zone) {
  CalendarDay out;
  if (!std::isfinite(date.secondsSince1970)) return out;
  // Per thread, because setTime below changes the calendar; std::less<> lets find take the
  // string_view without building a string.
  thread_local std::map<std::string, std::unique_ptr<icu::Calendar>, std::less<>> calendars;
  auto it = calendars.find(zone);
  if (it == calendars.end()) {
    icu::TimeZone* tz =
        zone.empty() ? icu::TimeZone::createDefault()
                     : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
                           icu::StringPiece(zone.data(), static_cast<int32_t>(zone.size()))));
    UErrorCode status = U_ZERO_ERROR;
    // The calendar adopts tz, so nothing here deletes it.
    auto calendar = std::make_unique<icu::GregorianCalendar>(tz, status);
    if (U_FAILURE(status)) return out;
    // Proleptic, like the engine's date texts, so old dates read the same everywhere.
    calendar->setGregorianChange(-std::numeric_limits<double>::infinity(), status);
    it = calendars.emplace(std::string(zone), std::move(calendar)).first;
  }
  icu::Calendar& calendar = *it->second;
  UErrorCode status = U_ZERO_ERROR;
  calendar.setTime(date.secondsSince1970 * 1000.0, status);
  CalendarDay read;
  read.year = calendar.get(UCAL_YEAR, status);
  // ICU counts months from 0: January's 0 becomes 1.
  read.month = calendar.get(UCAL_MONTH, status) + 1;
  read.day = calendar.get(UCAL_DATE, status);
  // ICU calls keep an earlier failure in status, so one check covers setTime and the three reads.
  if (U_FAILURE(status)) return out;
  return read;
}

}  // namespace vessik
