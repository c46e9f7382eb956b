/*
 * Turns sizes, times, counts, lists and folder paths into the short texts the app shows.
 * oneDecimal, groupedNumber and capitalizedFirst follow ICU's default locale, while the words
 * themselves are English. byteText relies on oneDecimal for small values, and speedText on
 * durationText for the time left. folderTitle splits a path into pieces and judges them by
 * grapheme cluster, so a letter built from several code points counts once.
 */
#include "Vessik/runwords/text_helpers.hpp"

#include <fmt/format.h>
#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "engine/core/locale_text.hpp"
#include "engine/core/text.hpp"

namespace vessik::app {

namespace {

// One fraction digit as printf rounds it, then written with the current locale's digits and
// decimal separator. The symbols are looked up on every call so a locale change takes effect.
std::string oneDecimal(double value) {
  // Ample for byteText, which passes values under 10; snprintf would cut a longer text rather than
  // overrun the array.
  std::array<char, 32> plain{};
  std::snprintf(plain.data(), plain.size(), "%.1f", value);
  UErrorCode status = U_ZERO_ERROR;
  icu::DecimalFormatSymbols symbols(icu::Locale::getDefault(), status);
  // Without locale symbols the printf text is returned as it is, so a number still appears.
  if (U_FAILURE(status)) return plain.data();
  static constexpr std::array<icu::DecimalFormatSymbols::ENumberFormatSymbol, 10> digitSymbols{
      icu::DecimalFormatSymbols::kZeroDigitSymbol,  icu::DecimalFormatSymbols::kOneDigitSymbol,
      icu::DecimalFormatSymbols::kTwoDigitSymbol,   icu::DecimalFormatSymbols::kThreeDigitSymbol,
      icu::DecimalFormatSymbols::kFourDigitSymbol,  icu::DecimalFormatSymbols::kFiveDigitSymbol,
      icu::DecimalFormatSymbols::kSixDigitSymbol,   icu::DecimalFormatSymbols::kSevenDigitSymbol,
      icu::DecimalFormatSymbols::kEightDigitSymbol, icu::DecimalFormatSymbols::kNineDigitSymbol};
  icu::UnicodeString text;
  for (const char* c = plain.data(); *c != '\0'; ++c) {
    if (*c >= '0' && *c <= '9') {
      text += symbols.getSymbol(digitSymbols[static_cast<std::size_t>(*c - '0')]);
    } else if (*c == '.') {
      text += symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol);
    } else if (*c == '-') {
      text += symbols.getSymbol(icu::DecimalFormatSymbols::kMinusSignSymbol);
    } else {
      // Anything without a symbol above is copied unchanged, such as the letters of "inf".
      text += static_cast<char16_t>(*c);
    }
  }
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Pads but never cuts: 7 with 4 digits gives "0007", 12345 with 4 digits stays "12345".
std::string padded(std::int64_t number, int digits) {
  std::string text = std::to_string(number);
  if (digits > 0 && text.size() < static_cast<std::size_t>(digits))
    text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
  return text;
}

// The first code point of a cluster decides what kind of character it is.
UChar32 firstCodePoint(std::string_view cluster) {
  // U8_NEXT sets a negative value for ill-formed UTF-8, which allCharacters counts as a failed
  // test. It reads the first byte without a length check, so the cluster must not be empty.
  UChar32 c = U_SENTINEL;
  std::int32_t at = 0;
  U8_NEXT(reinterpret_cast<const std::uint8_t*>(cluster.data()), at,
          static_cast<std::int32_t>(cluster.size()), c);
  return c;
}

bool allCharacters(std::string_view text, bool (*test)(UChar32)) {
  const auto clusters = graphemeClusters(text);
  // Empty text fails, otherwise it would pass as all letters and all numbers at once.
  if (clusters.empty()) return false;
  for (std::string_view cluster : clusters) {
    const UChar32 c = firstCodePoint(cluster);
    if (c < 0 || !test(c)) return false;
  }
  return true;
}

bool isLetter(UChar32 c) { return u_isalpha(c) != 0; }
// Wider than the decimal digits: fractions and Roman numeral characters have a numeric type too.
bool isNumber(UChar32 c) { return u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE; }

std::vector<std::string_view> pieces(std::string_view text, char separator) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    // Empty pieces are dropped, so leading, trailing or doubled separators do not shift the
    // indexes folderTitle uses: "/2024//05/" gives "2024" and "05".
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The last component of a path, trailing slashes ignored; "/" stays "/".
std::string lastComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path == "/") return "/";
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

std::string byteText(std::int64_t bytes) {
  if (bytes < 1000) return fmt::format("{} bytes", bytes);
  static constexpr std::array<const char*, 6> units{"bytes", "KB", "MB", "GB", "TB", "PB"};
  double value = static_cast<double>(bytes) / 1000.0;
  std::size_t unit = 1;
  // Decimal units, a factor of 1000 each; the bound on unit keeps the index inside the table, so
  // very large sizes stay in PB. Example: 1,234,567 bytes are divided down to 1.234567 and read
  // "1.2 MB", while 12,345,678 read "12 MB".
  while (value >= 1000.0 && unit < 5) {
    value /= 1000.0;
    ++unit;
  }
  if (value < 10.0) return oneDecimal(value) + " " + units[unit];
  return fmt::format("{} {}", std::llround(value), units[unit]);
}

std::string durationText(std::int64_t seconds) {
  // Rounded to the nearest minute: 89 seconds read "1 min", 90 read "2 min". Below a minute, zero
  // and negative times read "1s".
  if (seconds > 59) return fmt::format("{} min", std::llround(static_cast<double>(seconds) / 60.0));
  return fmt::format("{}s", std::max<std::int64_t>(seconds, 1));
}

std::string countNoun(std::int64_t count, const std::string& noun) {
  if (count == 1) return "1 " + noun;
  // Zero takes the plural too. Only an "s" is added, so the noun must have a regular plural.
  return groupedInteger(count) + " " + noun + "s";
}

std::string listPhrase(const std::vector<std::string>& items) {
  if (items.empty()) return {};
  if (items.size() == 1) return items.front();
  std::string text;
  // Joins all but the last item, which follows "and" without a comma: "a, b and c".
  for (std::size_t i = 0; i + 1 < items.size(); ++i) {
    if (i > 0) text += ", ";
    text += items[i];
  }
  return text + " and " + items.back();
}

std::string clipRangeText(std::int64_t first, std::int64_t last, int digits) {
  // Equal ends collapse into one number: 7 and 7 with 3 digits give "007", 7 and 12 give "007 to
  // 012".
  if (first == last) return padded(first, digits);
  return padded(first, digits) + " to " + padded(last, digits);
}

std::string shortDateText(Date date) { return formatDate(date, "MMM d, y", "GMT", "en_US"); }

std::string speedText(const ProgressEvent& progress) {
  const double rate = std::round(progress.mbPerSecond);
  // Outside this range the rate cannot be a whole 64-bit number; it reads as nothing measured.
  constexpr double limit = 9.2e18;
  // Casting a NaN, an infinity or a value beyond 64 bits to an integer is undefined, so the tests
  // must come before the cast.
  const long long whole =
      std::isfinite(rate) && rate > -limit && rate < limit ? static_cast<long long>(rate) : 0;
  return fmt::format("{} MB/s checked \u00b7 {} left", whole, durationText(progress.secondsLeft));
}

std::string folderTitle(std::string_view path) {
  const auto parts = pieces(path, '/');
  if (parts.size() < 2) return lastComponent(path);
  const auto sub = pieces(parts[1], '-');
  // A word at the end of the second part wins: "2024/05-May" gives "May 2024". Deeper parts are
  // ignored here, so "2024/05-May/clips" gives the same.
  if (!sub.empty() && allCharacters(sub.back(), isLetter))
    return std::string(sub.back()) + " " + std::string(parts[0]);
  // Without such a word, a first part of four numeric characters is taken as the year: "2024/05"
  // gives "05, 2024". Other paths fall through to their last component.
  if (graphemeCount(parts[0]) == 4 && allCharacters(parts[0], isNumber))
    return std::string(parts[1]) + ", " + std::string(parts[0]);
  return lastComponent(path);
}

std::string groupedNumber(long long number) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(status));
  // If ICU gives no formatter, the number is written without grouping.
  if (U_FAILURE(status) || !format) return std::to_string(number);
  icu::UnicodeString text;
  format->format(static_cast<std::int64_t>(number), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::string capitalizedFirst(std::string_view text) {
  if (text.empty()) return {};
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  // Steps over one whole code point, so a letter stored as two UTF-16 units is not split.
  const std::int32_t firstLength = unicode.moveIndex32(0, 1);
  icu::UnicodeString first = unicode.tempSubString(0, firstLength);
  first.toUpper(icu::Locale::getDefault());
  // The upper case may be longer than the original, as "ß" becomes "SS", so the range is replaced
  // rather than overwritten in place.
  unicode.replace(0, firstLength, first);
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

}  // namespace vessik::app
