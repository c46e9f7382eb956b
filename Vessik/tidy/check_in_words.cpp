/*
 * Turns a tidy scan and its progress into the short texts of the check-in screens. findings
 * gathers tiles and rows from one scan, calling yearSpan for the date tile. yearSpan and dateSpan
 * each take the scan's first and last dates and join two texts unless they are equal. Years and
 * months come from ICU in the current time zone, so the same scan can read differently elsewhere.
 */
#include "Vessik/tidy/check_in_words.hpp"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <array>
#include <memory>

#include "engine/core/locale_text.hpp"
#include "engine/tidy/tidy_error.hpp"

namespace vessik::app {
namespace {

struct SkipWords {
  TidySkipReason reason;
  const char* title;
  const char* detail;
};

// findings walks this table, so its order is the order of the skipped rows, and a reason left out
// of it gets no row. The array's size must match the entries: a spare slot would hold null texts.
constexpr std::array<SkipWords, 6> skipWords = {{
    {TidySkipReason::helper, "Helper files", ".AAE, .LRV, .THM and ._ files are skipped"},
    {TidySkipReason::empty, "Empty files", "0 bytes, nothing in them"},
    {TidySkipReason::notHere, "Not really here", "iCloud placeholders, still in the cloud"},
    {TidySkipReason::duplicate, "Duplicates", "Same contents as another file. Left where they are"},
    {TidySkipReason::package, "Left alone", "Photos libraries, apps and Vessik's own copies"},
    {TidySkipReason::system, "Camera bookkeeping", "Never footage"},
}};

/// The year of date in the current zone's Gregorian calendar.
int yearOf(Date date) {
  UErrorCode status = U_ZERO_ERROR;
  // The root locale keeps the calendar Gregorian; a Thai default locale, for example, would count
  // 2024 as 2567.
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(
      icu::TimeZone::createDefault(), icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return 1970;
  // ICU counts time in milliseconds, Date in seconds.
  calendar->setTime(date.secondsSince1970 * 1000.0, status);
  return calendar->get(UCAL_YEAR, status);
}

/// "Mar 2024" in the current locale and zone.
std::string monthYear(Date date) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale = icu::Locale::getDefault();
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status)) return {};
  const icu::UnicodeString pattern = generator->getBestPattern("yMMM", status);
  icu::SimpleDateFormat format(pattern, locale, status);
  // One status runs through both ICU calls: a failure in the first makes the second do nothing, so
  // a single test covers them.
  if (U_FAILURE(status)) return {};
  icu::UnicodeString text;
  format.format(date.secondsSince1970 * 1000.0, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

PhaseLine phaseLine(const TidyProgress& progress) {
  static const std::array<const char*, 5> names = {"Finding files", "Reading dates and cameras",
                                                   "Checking for duplicates", "Placing",
                                                   "Putting back"};
  PhaseLine line;
  // The phase's numeric value is the index, so the names must follow the enum's order and cover
  // each phase; one without a name would read past the array.
  line.name = names[static_cast<std::size_t>(progress.phase)];
  // A total of 0 counts as unknown: 312 done then gives "312 files", while a total of 1204 gives
  // "312 of 1,204" in English grouping.
  line.determinate = progress.total >= 1;
  line.count = line.determinate
                   ? groupedInteger(progress.done) + " of " + groupedInteger(progress.total)
                   : groupedInteger(progress.done) + " files";
  return line;
}

Findings findings(const TidyScan& scan) {
  Findings out;
  out.tiles.push_back({"", groupedInteger(scan.totalCount()),
                       "files in " + groupedInteger(scan.folders) + " folders", ""});
  out.tiles.push_back({"", fileByteCount(scan.totalBytes()), "in all", ""});
  if (auto years = yearSpan(scan)) out.tiles.push_back({"", *years, "by date taken", ""});
  const std::vector<TidyCamera> cameras = scan.cameras();
  // Takes the first six in the order the scan gives them; further cameras get no row.
  for (std::size_t i = 0; i < cameras.size() && i < 6; ++i)
    out.cameras.push_back({"circle.fill", cameras[i].name, "", groupedInteger(cameras[i].count)});
  for (const SkipWords& words : skipWords) {
    const auto skipped = scan.skippedFiles(words.reason);
    if (!skipped.empty())
      out.skipped.push_back({"info.circle", words.title, words.detail,
                             groupedInteger(static_cast<std::int64_t>(skipped.size()))});
  }
  const auto undated = scan.undatedFiles();
  if (!undated.empty())
    out.undated = Finding{"info.circle", "No date taken", "Nothing inside says when",
                          groupedInteger(static_cast<std::int64_t>(undated.size()))};
  return out;
}

std::optional<std::string> yearSpan(const TidyScan& scan) {
  const auto first = scan.firstDate();
  const auto last = scan.lastDate();
  if (!first || !last) return std::nullopt;
  const int a = yearOf(*first);
  const int b = yearOf(*last);
  // std::to_string keeps years ungrouped: "2024", not "2,024".
  return a == b ? std::to_string(a) : std::to_string(a) + " to " + std::to_string(b);
}

std::optional<std::string> dateSpan(const TidyScan& scan) {
  const auto first = scan.firstDate();
  const auto last = scan.lastDate();
  if (!first || !last) return std::nullopt;
  const std::string a = monthYear(*first);
  const std::string b = monthYear(*last);
  // The texts are compared, not the dates, so 3 and 28 March 2024 give "Mar 2024" once.
  return a == b ? a : a + " to " + b;
}

std::string cameraCount(const TidyScan& scan) {
  const std::size_t count = scan.cameras().size();
  return count == 1 ? "1 camera" : std::to_string(count) + " cameras";
}

std::string countLine(const TidyScan& scan) {
  return groupedInteger(scan.totalCount()) + " files \u00B7 " + fileByteCount(scan.totalBytes());
}

std::string volumeLine(const std::optional<std::string>& name,
                       const std::optional<std::string>& format,
                       std::optional<std::int64_t> freeBytes) {
  std::string line;
  // The separator goes in just when something is already there, so missing parts leave no stray
  // dots.
  auto add = [&](const std::string& part) {
    if (!line.empty()) line += " \u00B7 ";
    line += part;
  };
  if (name) add(*name);
  if (format) add(*format);
  // Tests presence, not value: a full volume with 0 bytes left still gets its free-space part.
  if (freeBytes) add(fileByteCount(*freeBytes) + " free");
  return line;
}

}  // namespace vessik::app
