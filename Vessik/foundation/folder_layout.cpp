/*
 * Maps layouts and month styles to stored names and folder patterns, and back again. The
 * one-argument pattern is the base: the month style rewrites its {month} token, and the two
 * readers recover layout and style by rebuilding each candidate and comparing text. Changing a
 * pattern string therefore also changes how patterns already stored are read. The sample month
 * takes its name from ICU, and the prefix uses Qt's Unicode tables.
 */
#include "Vessik/foundation/folder_layout.hpp"

#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <QList>
#include <QString>

namespace vessik::app {

namespace {

// Searching resumes after the inserted text, so a replacement that contains the searched text is
// not matched again. The searched text must not be empty, or the loop would never end.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

// folderLayoutNamed finds a layout by comparing against these strings, so a new layout needs a
// case here and an entry in allFolderLayouts. Without the case it would be written as "month".
std::string_view rawValue(FolderLayout layout) {
  switch (layout) {
    case FolderLayout::month:
      return "month";
    case FolderLayout::day:
      return "day";
    case FolderLayout::custom:
      return "custom";
    case FolderLayout::dayTag:
      return "dayTag";
    case FolderLayout::asShot:
      return "asShot";
    case FolderLayout::place:
      return "place";
  }
  return "month";
}

std::string_view rawValue(MonthStyle style) {
  switch (style) {
    case MonthStyle::english:
      return "english";
    case MonthStyle::local:
      return "local";
    case MonthStyle::numbers:
      return "numbers";
  }
  return "english";
}

std::optional<FolderLayout> folderLayoutNamed(std::string_view text) {
  for (FolderLayout layout : allFolderLayouts)
    if (rawValue(layout) == text) return layout;
  return std::nullopt;
}

std::optional<MonthStyle> monthStyleNamed(std::string_view text) {
  for (MonthStyle style : allMonthStyles)
    if (rawValue(style) == text) return style;
  return std::nullopt;
}

std::string_view pattern(FolderLayout layout) {
  switch (layout) {
    case FolderLayout::month:
      return "{yyyy}/{yyyy}-{mm}-{month}";
    case FolderLayout::day:
      return "{yyyy}/{yyyy}-{mm}-{dd}";
    case FolderLayout::custom:
      return "{yyyy}/{camera}/{yyyy}-{mm}";
    case FolderLayout::dayTag:
      return "{yyyy}/{yyyy}-{mm}-{dd} {tag}";
    case FolderLayout::asShot:
      return "{yyyy}/{yyyy}-{mm}-{month}/{cardFolder}";
    case FolderLayout::place:
      return "{yyyy}/{place}";
  }
  return "{yyyy}/{yyyy}-{mm}-{month}";
}

std::string pattern(FolderLayout layout, MonthStyle style) {
  std::string out(pattern(layout));
  switch (style) {
    case MonthStyle::english:
      break;
    case MonthStyle::local:
      replaceAll(out, "{month}", "{monthLocal}");
      break;
    case MonthStyle::numbers:
      // The hyphen must go with its token first: "{yyyy}/{yyyy}-{mm}-{month}" becomes
      // "{yyyy}/{yyyy}-{mm}". In the other order a trailing hyphen would stay in the folder name.
      replaceAll(out, "-{month}", "");
      replaceAll(out, "{month}", "");
      break;
  }
  return out;
}

FolderLayout folderLayoutFromPattern(std::string_view folderPattern) {
  if (folderPattern.empty()) return FolderLayout::month;
  std::string read(folderPattern);
  // Reading local names as English ones lets a single comparison per layout cover both styles.
  replaceAll(read, "{monthLocal}", "{month}");
  for (FolderLayout layout : allFolderLayouts)
    if (pattern(layout) == read) return layout;
  // Only a pattern without a month name gets further: "{yyyy}/{yyyy}-{mm}/{cardFolder}" matches
  // asShot written in numbers. Layouts without {month} read the same in every style and were
  // compared above.
  for (FolderLayout layout : allFolderLayouts) {
    if (!contains(pattern(layout), "{month}")) continue;
    if (pattern(layout, MonthStyle::numbers) == folderPattern) return layout;
  }
  return FolderLayout::month;
}

MonthStyle monthStyleFromPattern(std::string_view folderPattern) {
  if (contains(folderPattern, "{monthLocal}")) return MonthStyle::local;
  if (contains(folderPattern, "{month}")) return MonthStyle::english;
  // With neither token present the layout decides: "{yyyy}/{yyyy}-{mm}" reads as month, whose base
  // has {month}, so the style is numbers. "{yyyy}/{place}" has none to lose and gives english.
  if (contains(pattern(folderLayoutFromPattern(folderPattern)), "{month}"))
    return MonthStyle::numbers;
  return MonthStyle::english;
}

std::string prefixFromName(std::string_view name) {
  // Upper-casing comes before counting because it can lengthen the text: "ß" becomes "SS" and uses
  // two of the six places. "Cam-1 pro" gives "CAM1PR".
  QString upper = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toUpper();
  QString out;
  int kept = 0;
  for (uint c : upper.toUcs4()) {
    if (kept == 6) break;
    if (!QChar::isLetterOrNumber(c)) continue;
    // A character outside the 16-bit range takes two units but counts once, so the limit never
    // cuts a pair in half.
    if (QChar::requiresSurrogates(c)) {
      out.append(QChar(QChar::highSurrogate(c)));
      out.append(QChar(QChar::lowSurrogate(c)));
    } else {
      out.append(QChar(static_cast<char16_t>(c)));
    }
    ++kept;
  }
  return out.toStdString();
}

std::string monthExample(MonthStyle style) {
  if (style == MonthStyle::english) return "August";
  if (style == MonthStyle::numbers) return "08";
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale = icu::Locale::getDefault();
  icu::DateFormatSymbols symbols(locale, status);
  std::int32_t count = 0;
  const icu::UnicodeString* months =
      symbols.getMonths(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::WIDE);
  // The status and count are checked before the array is read; index 7 is the eighth month,
  // counting from zero.
  if (U_FAILURE(status) || count < 8) return "August";
  icu::UnicodeString name = months[7];
  // The length of the first character in UTF-16 units, 1 or 2. Its upper-case form follows the
  // locale's rules and may differ in length, so it replaces exactly that range.
  const std::int32_t firstLength = name.moveIndex32(0, 1);
  icu::UnicodeString first = name.tempSubString(0, firstLength);
  first.toUpper(locale);
  name.replace(0, firstLength, first);
  std::string out;
  name.toUTF8String(out);
  return out;
}

}  // namespace vessik::app
