/*
 * Pins down the small text builders behind the app's wording: sizes, durations, counts, lists,
 * clip ranges, dates, speeds and folder titles. Most tests walk a table of inputs and expected
 * strings, with rows placed on either side of a rounding or unit boundary. Some output follows
 * ICU's process-wide default locale, so tests that change it save the old one first and put it
 * back.
 */
#include "Vessik/runwords/text_helpers.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cmath>
#include <limits>

using namespace vessik;
using namespace vessik::app;

namespace {

struct ByteCase {
  std::int64_t bytes;
  const char* text;
};

TEST(TextHelpers, ByteTextChoosesUnitBeforeRounding) {
  const ByteCase cases[] = {
      {0, "0 bytes"},
      {1, "1 bytes"},
      {-5, "-5 bytes"},
      {999, "999 bytes"},
      {1000, "1.0 KB"},
      {9'949, "9.9 KB"},
      {9'960, "10.0 KB"},
      {10'000, "10 KB"},
      {999'499, "999 KB"},
      {999'500, "1000 KB"},
      {1'000'000, "1.0 MB"},
      {1'500'000'000, "1.5 GB"},
      {std::numeric_limits<std::int64_t>::max(), "9223 PB"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808 bytes"},
  };
  for (const auto& c : cases) EXPECT_EQ(byteText(c.bytes), c.text) << c.bytes;
}

// Both German strings are built before the locale goes back, and the last check shows that nothing
// is cached from the German calls. That check needs a starting locale that writes a decimal point.
TEST(TextHelpers, ByteTextWritesTheFractionInTheCurrentLocale) {
  const icu::Locale before = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("de_DE"), status);
  const std::string german = byteText(1'500'000);
  const std::string whole = byteText(15'000'000);
  icu::Locale::setDefault(before, status);
  EXPECT_EQ(german, "1,5 MB");
  EXPECT_EQ(whole, "15 MB");
  EXPECT_EQ(byteText(1'500'000), "1.5 MB");
}

// Anything below one second reads as "1s". From 60 on, minutes round half up: 89 is 1.48 and gives
// 1, 90 is 1.5 and gives 2. The largest value ends in 928, the double nearest to the true
// quotient, which ends in 930.
TEST(TextHelpers, DurationText) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {-30, "1s"},
      {0, "1s"},
      {1, "1s"},
      {59, "59s"},
      {60, "1 min"},
      {89, "1 min"},
      {90, "2 min"},
      {150, "3 min"},
      {std::numeric_limits<std::int64_t>::max(), "153722867280912928 min"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(durationText(seconds), text) << seconds;
}

// EXPECT checks carry on after a failure, so the restore at the end is reached. An ASSERT here
// would return early and leave en_US set for later tests.
TEST(TextHelpers, CountNounGroupsAndTakesThePluralForAllButOne) {
  const icu::Locale before = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("en_US"), status);
  EXPECT_EQ(countNoun(1, "file"), "1 file");
  EXPECT_EQ(countNoun(0, "new file"), "0 new files");
  EXPECT_EQ(countNoun(2, "file"), "2 files");
  EXPECT_EQ(countNoun(1234, "new file"), "1,234 new files");
  icu::Locale::setDefault(before, status);
}

TEST(TextHelpers, ListPhrase) {
  EXPECT_EQ(listPhrase({}), "");
  EXPECT_EQ(listPhrase({"Copy 1"}), "Copy 1");
  EXPECT_EQ(listPhrase({"A", "B"}), "A and B");
  EXPECT_EQ(listPhrase({"A", "B", "C"}), "A, B and C");
  EXPECT_EQ(listPhrase({"A", "B", "C", "D"}), "A, B, C and D");
}

// The width is a minimum: 12'345 keeps its five digits at width 4. Equal ends collapse to one
// number, and a zero or negative width means no padding.
TEST(TextHelpers, ClipRangeTextPadsButNeverCuts) {
  EXPECT_EQ(clipRangeText(42, 42, 4), "0042");
  EXPECT_EQ(clipRangeText(42, 50, 4), "0042 to 0050");
  EXPECT_EQ(clipRangeText(12'345, 12'350, 4), "12345 to 12350");
  EXPECT_EQ(clipRangeText(7, 7, 0), "7");
  EXPECT_EQ(clipRangeText(7, 9, -3), "7 to 9");
}

TEST(TextHelpers, ShortDateTextIsTheUtcDayInUsEnglish) {
  // 2024-01-05T23:30:00Z: still the 5th in UTC whatever the zone.
  EXPECT_EQ(shortDateText(*parseIso8601("2024-01-05T23:30:00Z")), "Jan 5, 2024");
  // The other edge of the day: read in a zone behind UTC, this midnight would give Dec 30.
  EXPECT_EQ(shortDateText(*parseIso8601("2023-12-31T00:00:00Z")), "Dec 31, 2023");
}

// Rates round half up, so 0.5 gives 1. 1e300 is finite but reads as 0 like the infinities, since
// converting a double that doesn't fit an integer is undefined. The time left follows
// durationText, so 0 seconds shows as "1s left".
TEST(TextHelpers, SpeedTextReadsOddRatesAsZero) {
  auto speed = [](double rate, int seconds) {
    ProgressEvent progress;
    progress.mbPerSecond = rate;
    progress.secondsLeft = seconds;
    return speedText(progress);
  };
  EXPECT_EQ(speed(83.6, 150), "84 MB/s checked \u00b7 3 min left");
  EXPECT_EQ(speed(0.5, 0), "1 MB/s checked \u00b7 1s left");
  EXPECT_EQ(speed(std::nan(""), 10), "0 MB/s checked \u00b7 10s left");
  EXPECT_EQ(speed(std::numeric_limits<double>::infinity(), 10), "0 MB/s checked \u00b7 10s left");
  EXPECT_EQ(speed(-std::numeric_limits<double>::infinity(), 10), "0 MB/s checked \u00b7 10s left");
  EXPECT_EQ(speed(1e300, 10), "0 MB/s checked \u00b7 10s left");
}

// A leading year folder moves to the end, and a date in front of a month name is dropped. In these
// rows a name that ends in a digit gets a comma before the year, so "2024-08-15, 2024" doesn't run
// two numbers together. A DCIM leaf gives way to its parent, and a trailing slash is ignored.
TEST(TextHelpers, FolderTitle) {
  const std::pair<const char*, const char*> cases[] = {
      {"2024/2024-08-August", "August 2024"},
      {"2024/Lisbon", "Lisbon 2024"},
      {"2024/2024-08-15", "2024-08-15, 2024"},
      {"2024/2024-08-15/DCIM", "2024-08-15, 2024"},
      {"2024/2024-08", "2024-08, 2024"},
      {"2024/2024-08-Ao\u00fbt", "Ao\u00fbt 2024"},
      {"Trips", "Trips"},
      {"2024", "2024"},
      {"Trips/2024-08-15", "2024-08-15"},
      {"Trips/Summer/", "Summer Trips"},
      {"", ""},
      {"\u0662\u0660\u0662\u0664/x-1", "x-1, \u0662\u0660\u0662\u0664"},
  };
  for (const auto& [path, title] : cases) EXPECT_EQ(folderTitle(path), title) << path;
}

}  // namespace
