#include "engine/core/local_date_time.hpp"

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace vessik {

std::optional<Date> parseLocalDateTime(std::string_view text, std::string_view pattern) {
  UErrorCode status = U_ZERO_ERROR;
  // One formatter a pattern and thread: making one costs more than the parse. Each parse sets
  // its zone first.
  thread_local std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>, std::less<>> formats;
  auto found = formats.find(pattern);
  if (found == formats.end()) {
    auto made = std::make_unique<icu::SimpleDateFormat>(
        icu::UnicodeString::fromUTF8(
            icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))),
        icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) return std::nullopt;
    made->setLenient(false);
    found = formats.emplace(std::string(pattern), std::move(made)).first;
  }
  icu::SimpleDateFormat& format = *found->second;
  const icu::UnicodeString input = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  const auto parse = [&](icu::TimeZone* zone) -> std::optional<UDate> {
    format.adoptTimeZone(zone);
    icu::ParsePosition position(0);
    const UDate parsed = format.parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    return parsed;
  };
  std::unique_ptr<icu::TimeZone> local(icu::TimeZone::detectHostTimeZone());
  if (auto parsed = parse(local->clone())) return Date{*parsed / 1000.0};

  // A strict reading fails for a time the local clocks skip as well as for a bad text. GMT skips
  // nothing, so a text that reads there names a real calendar time: take its fields into the local
  // zone with a lenient calendar, which moves a skipped time forward by the length of the skip.
  const auto wall = parse(icu::TimeZone::getGMT()->clone());
  if (!wall) return std::nullopt;
  status = U_ZERO_ERROR;
  icu::GregorianCalendar fields(icu::TimeZone::getGMT()->clone(), status);
  icu::GregorianCalendar resolved(local.release(), status);
  if (U_FAILURE(status)) return std::nullopt;
  fields.setTime(*wall, status);
  resolved.setLenient(true);
  resolved.setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
  resolved.clear();
  for (const UCalendarDateFields field :
       {UCAL_ERA, UCAL_YEAR, UCAL_MONTH, UCAL_DATE, UCAL_HOUR_OF_DAY, UCAL_MINUTE, UCAL_SECOND,
        UCAL_MILLISECOND})
    resolved.set(field, fields.get(field, status));
  const UDate date = resolved.getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return Date{date / 1000.0};
}

}  // namespace vessik
