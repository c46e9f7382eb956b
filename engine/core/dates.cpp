/*
 * Turns seconds since 1970 into text and back, by two separate ways. The fixed ISO 8601 form uses
 * integer arithmetic alone: the writer splits the seconds into days and a remainder and the days
 * into a civil date, and the reader runs the same steps backwards. Free patterns go through ICU
 * formatters kept in a thread-local map, so no formatter is shared between threads and no lock is
 * needed.
 */
#include "engine/core/dates.hpp"

#include <fmt/format.h>
#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <tuple>

namespace vessik {

Date Date::now() {
  using namespace std::chrono;
  auto t = system_clock::now().time_since_epoch();
  return Date{duration_cast<duration<double>>(t).count()};
}

namespace {

// Days from 1970-01-01 for a proleptic Gregorian date (Howard Hinnant's algorithm).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
  // Years are counted from 1 March, which puts the leap day at the end of a year: January and
  // February belong to the year before.
  y -= m <= 2;
  // Division truncates toward zero, so a negative year is shifted first to round down: year -1
  // falls in era -1, not 0.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years, 146097 days; 719468 days lie between 0000-03-01 and 1970-01-01. For
  // 1970-01-01 era is 4 and doe 135080, and the sum comes to 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The inverse of daysFromCivil. Day 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10, which
// is 1 January; the last line then moves the year from 1969 to 1970.
void civilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

// Reads exactly n ASCII digits, with no sign or space let in; out is left alone on failure.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
  if (at + n > s.size()) return false;
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}

}  // namespace

void appendIso8601(std::string& out, Date date) {
  long long secs = static_cast<long long>(std::floor(date.secondsSince1970));
  // Rounds down before 1970 too, so that rem stays within 0 to 86399: second -1 is day -1 with rem
  // 86399, 23:59:59.
  long long days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
  long long rem = secs - days * 86400;
  long long y;
  unsigned m, d;
  civilFromDays(days, y, m, d);
  if (y < 0 || y > 9999) {
    // Sized by the text, not a fixed buffer: a year may have more than four digits, or a sign.
    fmt::format_to(std::back_inserter(out), "{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", y, m, d,
                   rem / 3600, (rem / 60) % 60, rem % 60);
    return;
  }
  // The usual four-digit year written digit by digit: a manifest write makes one for every entry.
  char text[] = "0000-00-00T00:00:00Z";
  // Fills the field from its last digit back, which leaves leading zeros in place; value must not
  // be negative.
  const auto put = [&text](std::size_t at, long long value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10) {
      text[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    }
  };
  put(0, y, 4);
  put(5, m, 2);
  put(8, d, 2);
  put(11, rem / 3600, 2);
  put(14, (rem / 60) % 60, 2);
  put(17, rem % 60, 2);
  out.append(text, sizeof text - 1);
}

std::string iso8601(Date date) {
  std::string text;
  appendIso8601(text, date);
  return text;
}

std::optional<Date> parseIso8601(std::string_view s) {
  // yyyy-MM-ddTHH:mm:ss followed by Z or ±hh:mm
  int y, mo, d, h, mi, se;
  // Nineteen characters of date and time and at least one of zone: the fixed indexes below rely on
  // this length.
  if (s.size() < 20) return std::nullopt;
  if (!digits(s, 0, 4, y) || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
      !digits(s, 8, 2, d) || (s[10] != 'T' && s[10] != 't') || !digits(s, 11, 2, h) ||
      s[13] != ':' || !digits(s, 14, 2, mi) || s[16] != ':' || !digits(s, 17, 2, se)) {
    return std::nullopt;
  }
  // Second 60, a leap second, is let in and counts as the first second of the next minute.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60) return std::nullopt;
  long long offset = 0;
  std::string_view zone = s.substr(19);
  if (zone == "Z" || zone == "z") {
    offset = 0;
  } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
    int oh, om;
    if (!digits(zone, 1, 2, oh) || !digits(zone, 4, 2, om) || oh > 23 || om > 59) {
      return std::nullopt;
    }
    offset = (oh * 3600LL + om * 60LL) * (zone[0] == '-' ? -1 : 1);
  } else {
    return std::nullopt;
  }
  long long days = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
  // Reject dates such as February 30 that the arithmetic would roll over (every month has 28
  // days: only a later day is looked at, as a manifest's scan reads one date an entry).
  if (d > 28) {
    long long cy;
    unsigned cm, cd;
    // The round trip shows a roll-over: 2023-02-30 comes back as 2 March and is refused.
    civilFromDays(days, cy, cm, cd);
    if (cy != y || static_cast<int>(cm) != mo || static_cast<int>(cd) != d) return std::nullopt;
  }
  // The offset is taken away to reach UTC: 12:00:00+02:00 has offset 7200 and becomes 10:00:00Z.
  long long secs = days * 86400 + h * 3600LL + mi * 60LL + se - offset;
  return Date{static_cast<double>(secs)};
}

std::string formatDate(Date date, std::string_view pattern, std::string_view zone,
                       std::string_view locale) {
  using Key = std::tuple<std::string, std::string, std::string>;
  // Entries stay for the life of the thread. One made for an empty zone keeps the default zone of
  // the moment it was made.
  thread_local std::map<Key, std::unique_ptr<icu::SimpleDateFormat>> cache;
  Key key{std::string(pattern), std::string(zone), std::string(locale)};
  auto it = cache.find(key);
  if (it == cache.end()) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale loc(std::get<2>(key).c_str());
    auto fmt = std::make_unique<icu::SimpleDateFormat>(
        icu::UnicodeString::fromUTF8(std::get<0>(key)), loc, status);
    // A failure gives an empty string and stores nothing, so the next call with this key tries
    // again.
    if (U_FAILURE(status)) return {};
    std::unique_ptr<icu::Calendar> cal(
        icu::Calendar::createInstance(icu::Locale("en_US_POSIX@calendar=gregorian"), status));
    if (U_SUCCESS(status)) {
      auto* g = dynamic_cast<icu::GregorianCalendar*>(cal.get());
      // Proleptic Gregorian, as the machine formats expect for old dates.
      if (g) {
        UErrorCode s2 = U_ZERO_ERROR;
        g->setGregorianChange(-std::numeric_limits<double>::infinity(), s2);
      }
      // The calendar goes in before the time zone, because the formatter keeps its zone in its
      // calendar: the other way round the zone would be lost.
      fmt->adoptCalendar(cal.release());
    }
    if (zone.empty()) {
      fmt->adoptTimeZone(icu::TimeZone::createDefault());
    } else {
      fmt->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(std::get<1>(key))));
    }
    it = cache.emplace(std::move(key), std::move(fmt)).first;
  }
  icu::UnicodeString out;
  // ICU counts in milliseconds; the fraction of a second is dropped downward first, as iso8601
  // does.
  it->second->format(std::floor(date.secondsSince1970) * 1000.0, out);
  std::string utf8;
  out.toUTF8String(utf8);
  return utf8;
}

}  // namespace vessik
