#pragma once
// Dates are seconds since 1970-01-01T00:00:00Z as a double. The 2001 reference date is an exact
// offset of 978307200 seconds.

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace vessik {

struct Date {
  double secondsSince1970 = 0;

  static constexpr double referenceOffset = 978307200.0;
  static Date fromReference(double secondsSince2001) {
    return Date{secondsSince2001 + referenceOffset};
  }
  double secondsSinceReference() const { return secondsSince1970 - referenceOffset; }
  static Date now();

  auto operator<=>(const Date&) const = default;
};

/// "2024-05-03T10:15:00Z": UTC, whole seconds (the fraction is dropped, toward the past).
std::string iso8601(Date date);
/// iso8601's text appended to out.
void appendIso8601(std::string& out, Date date);
/// Reads an ISO 8601 internet date-time ("...Z" or "...+hh:mm", no fraction); nullopt otherwise.
std::optional<Date> parseIso8601(std::string_view text);

/// Formats with an ICU date pattern (e.g. "yyyyMMdd-HHmmss"). zone is an Olson id (empty: the
/// process's local zone; unknown: GMT); locale is an ICU locale id, en_US_POSIX for machine formats.
/// Formatters are cached per thread, so this is cheap on hot paths. Never fails.
std::string formatDate(Date date, std::string_view pattern, std::string_view zone = {},
                       std::string_view locale = "en_US_POSIX");

}  // namespace vessik
