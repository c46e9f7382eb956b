/*
 * Turns numbers and dates into UTF-8 text with ICU formatters for the default locale, falling back
 * to a plain form when ICU gives no formatter. The number formatter is kept per thread, while the
 * date formatter is made on each call and given the zone that currentZoneId has just detected.
 */
#include "engine/core/locale_text.hpp"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>

namespace vessik {

std::string currentZoneId() {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
  if (!zone) return {};
  icu::UnicodeString id;
  zone->getID(id);
  std::string out;
  return id.toUTF8String(out);
}

std::string groupedInteger(std::int64_t value) {
  // Making a formatter costs far more than formatting: one per thread, made again only when the
  // default locale changes.
  thread_local std::string formatLocale;
  thread_local std::unique_ptr<icu::NumberFormat> format;
  const icu::Locale& locale = icu::Locale::getDefault();
  if (!format || formatLocale != locale.getName()) {
    UErrorCode status = U_ZERO_ERROR;
    format.reset(icu::NumberFormat::createInstance(locale, status));
    // A failed creation leaves no formatter, so this call returns plain digits and the next one
    // tries again.
    if (U_FAILURE(status)) format.reset();
    formatLocale = locale.getName();
  }
  if (!format) return std::to_string(value);
  icu::UnicodeString text;
  format->format(static_cast<int64_t>(value), text);
  std::string out;
  return text.toUTF8String(out);
}

std::string localDateTime(Date date) {
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
      icu::DateFormat::kMedium, icu::DateFormat::kShort, icu::Locale::getDefault()));
  if (!format) return iso8601(date);
  const std::string zone = currentZoneId();
  if (!zone.empty()) {
    // The formatter takes ownership of the new zone, so nothing here deletes it.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
  }
  icu::UnicodeString text;
  // ICU counts dates in milliseconds: 1.5 seconds goes in as 1500.
  format->format(date.secondsSince1970 * 1000.0, text);
  std::string out;
  return text.toUTF8String(out);
}

}  // namespace vessik
