/*
 * Turns a folder pattern into a relative path, one slash-separated level at a time.
 * renderFolderPattern copies a level's literal text, asks Tokens for the value at each brace, and
 * cleans the finished level before joining it to the result. The pattern is split before values go
 * in, so a slash inside a camera name or place cannot add a level. Localized month names come from
 * ICU and are kept per thread, so the cache needs no lock.
 */
#include "engine/backup/camera/folder_pattern.hpp"

#include <unicode/brkiter.h>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>

#include "engine/core/calendar_day.hpp"
#include "engine/core/text.hpp"

namespace vessik {

namespace {

constexpr std::array<std::string_view, 12> englishMonths{
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// Upper-cases the first whole character rather than the first UTF-16 unit, so a letter and its
// combining accent stay together. The name must not be empty; monthNamesFor checks that.
std::string upperFirstCharacter(const icu::UnicodeString& name, const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(locale, status));
  // Without a break iterator, the first UTF-16 unit alone is upper-cased.
  int32_t end = 1;
  if (U_SUCCESS(status)) {
    characters->setText(name);
    end = characters->next();
    if (end == icu::BreakIterator::DONE) end = name.length();
  }
  icu::UnicodeString first(name, 0, end);
  // The locale matters: in Turkish, "i" becomes a dotted capital.
  first.toUpper(locale);
  icu::UnicodeString rest(name, end);
  std::string out;
  (first + rest).toUTF8String(out);
  return out;
}

std::array<std::string, 12> monthNamesFor(std::string_view localeId) {
  std::array<std::string, 12> names;
  // English names go in first, so an ICU failure or an empty entry still leaves a usable name for
  // that month.
  for (int i = 0; i < 12; ++i) names[i] = std::string(englishMonths[i]);
  icu::Locale locale(std::string(localeId).c_str());
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(locale, status);
  if (U_FAILURE(status)) return names;
  int32_t count = 0;
  const icu::UnicodeString* months =
      symbols.getMonths(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::WIDE);
  if (!months) return names;
  // ICU may list more than twelve months for some calendars; the second bound keeps the write
  // inside names.
  for (int32_t i = 0; i < count && i < 12; ++i) {
    if (!months[i].isEmpty()) names[i] = upperFirstCharacter(months[i], locale);
  }
  return names;
}

bool isBlankOrDashOrUnderscore(char c) { return c == ' ' || c == '-' || c == '_'; }

/// Collapses runs of spaces to one and drops them at both ends, then trims " ", "-" and "_".
std::string tidyLevel(std::string_view level) {
  std::string out;
  out.reserve(level.size());
  for (std::size_t i = 0; i < level.size();) {
    std::size_t end = level.find(' ', i);
    if (end == std::string_view::npos) end = level.size();
    // An empty stretch means a leading or repeated space. " a  b " yields the words "a" and "b",
    // joined as "a b".
    if (end > i) {
      if (!out.empty()) out += ' ';
      out.append(level.substr(i, end - i));
    }
    i = end + 1;
  }
  // Removes separators left by an empty value: "{yyyy}-{tag}" without a tag gives "2024-", which
  // becomes "2024".
  std::size_t begin = 0, end = out.size();
  while (begin < end && isBlankOrDashOrUnderscore(out[begin])) ++begin;
  while (end > begin && isBlankOrDashOrUnderscore(out[end - 1])) --end;
  return out.substr(begin, end - begin);
}

/// Token values for one file, each worked out on first use.
class Tokens {
 public:
  // Only views and references to the arguments are kept, so they must outlive this object.
  Tokens(Date date, const CameraProfile& profile, std::string_view timeZone,
         std::string_view cardFolder, std::string_view monthLocale,
         const std::optional<std::string>& place)
      : profile_(profile),
        cardFolder_(cardFolder),
        monthLocale_(monthLocale),
        place_(place),
        date_(gregorianDay(date, timeZone)) {
    std::snprintf(year_, sizeof year_, "%04d", date_.year);
  }

  std::string_view year() const { return year_; }

  /// Appends the value of the token that starts text (just after its "{"), and returns the
  /// token's length including the closing brace; 0 when text does not start with a token.
  std::size_t append(std::string_view text, std::string& out) {
    // Requiring the closing brace right after the name keeps "{month}" and "{monthLocal}" apart,
    // whatever the order of the checks. The size test comes first so that the index is valid.
    const auto is = [&](std::string_view name) {
      return text.size() > name.size() && text[name.size()] == '}' &&
             text.substr(0, name.size()) == name;
    };
    char number[16];
    if (is("yyyy")) {
      out += year_;
      // Four letters plus the closing brace; the caller counts the opening one.
      return 5;
    }
    if (is("mm")) {
      std::snprintf(number, sizeof number, "%02d", date_.month);
      out += number;
      return 3;
    }
    if (is("dd")) {
      std::snprintf(number, sizeof number, "%02d", date_.day);
      out += number;
      return 3;
    }
    if (is("month")) {
      out += englishMonthName(date_.month);
      return 6;
    }
    if (is("monthLocal")) {
      out += localMonthName(date_.month, monthLocale_);
      return 11;
    }
    if (is("camera")) {
      // Cleaned here as well as with the whole level, so dots and blanks at the value's own ends
      // go even in mid-level.
      out += safeNameComponent(profile_.name);
      return 7;
    }
    if (is("tag")) {
      out += safeNameComponent(profile_.tag);
      return 4;
    }
    if (is("cardFolder")) {
      out += safeNameComponent(cardFolder_);
      return 11;
    }
    if (is("place")) {
      out += safeNameComponent(place_ ? std::string_view(*place_) : "No location");
      return 6;
    }
    // Nothing was appended, so the caller writes the brace as ordinary text.
    return 0;
  }

 private:
  const CameraProfile& profile_;
  std::string_view cardFolder_;
  std::string_view monthLocale_;
  const std::optional<std::string>& place_;
  CalendarDay date_;
  char year_[16];
};

}  // namespace

// A month outside 1 to 12 gives January, which keeps the index in range.
std::string_view englishMonthName(int month) {
  if (month < 1 || month > 12) return englishMonths[0];
  return englishMonths[static_cast<std::size_t>(month - 1)];
}

std::string localMonthName(int month, std::string_view locale) {
  if (month < 1 || month > 12) month = 1;
  // The transparent comparator lets a string_view be looked up without building a string. Entries
  // stay for the thread's life, one for each distinct locale id.
  thread_local std::map<std::string, std::array<std::string, 12>, std::less<>> cache;
  auto it = cache.find(locale);
  if (it == cache.end()) it = cache.emplace(std::string(locale), monthNamesFor(locale)).first;
  return it->second[static_cast<std::size_t>(month - 1)];
}

std::string_view cardFolderOf(std::string_view rel) {
  const std::size_t slash = rel.rfind('/');
  if (slash == std::string_view::npos) return {};
  const std::string_view folder = rel.substr(0, slash);
  const std::size_t before = folder.rfind('/');
  return before == std::string_view::npos ? folder : folder.substr(before + 1);
}

// Replacing single bytes is sound in UTF-8, since no multi-byte character contains an ASCII byte.
// Text made only of dots comes out empty, so "." and ".." cannot result.
std::string safeNameComponent(std::string_view text) {
  std::string replaced(text);
  for (char& c : replaced) {
    if (c == '/' || c == ':' || c == '\\' || c == '\0') c = '-';
  }
  // Blanks before dots: ". x" keeps its space once the dot is gone.
  std::string_view trimmed = trimBlanks(replaced);
  while (!trimmed.empty() && trimmed.front() == '.') trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == '.') trimmed.remove_suffix(1);
  return std::string(trimmed);
}

std::string renderFolderPattern(std::string_view pattern, Date date, const CameraProfile& profile,
                                std::string_view timeZone, std::string_view cardFolder,
                                std::string_view monthLocale,
                                const std::optional<std::string>& place) {
  Tokens tokens(date, profile, timeZone, cardFolder, monthLocale, place);
  std::string out;
  std::string level;
  std::size_t start = 0;
  // After the last level, start is pattern.size() + 1, which ends the loop. A trailing slash gives
  // one more, empty level, which is skipped.
  while (start <= pattern.size()) {
    std::size_t end = pattern.find('/', start);
    if (end == std::string_view::npos) end = pattern.size();
    std::string_view raw = pattern.substr(start, end - start);
    start = end + 1;
    if (raw.empty()) continue;
    // One pass: inserted values are never read again for tokens.
    level.clear();
    for (std::size_t i = 0; i < raw.size();) {
      if (raw[i] == '{') {
        if (std::size_t used = tokens.append(raw.substr(i + 1), level)) {
          // For "{mm}", append returns 3 and i moves on by 4.
          i += 1 + used;
          continue;
        }
      }
      level += raw[i++];
    }
    std::string safe = safeNameComponent(tidyLevel(level));
    if (safe.empty() || safe == "." || safe == "..") continue;
    if (!out.empty()) out += '/';
    out += safe;
  }
  // Reached with an empty pattern, or with "{tag}" alone when the profile's tag is empty.
  if (out.empty()) return std::string(tokens.year());
  return out;
}

}  // namespace vessik
