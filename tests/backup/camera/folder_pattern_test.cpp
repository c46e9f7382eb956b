/*
 * Turns a folder pattern and a date into a relative folder path and compares it with the exact
 * text expected. Most tests are tables of cases that go through render, which builds a profile
 * from a Facts value, parses the date and calls renderFolderPattern. A test changes the facts it
 * is about and leaves the others at their defaults. The last tests call the functions for month
 * names, name cleaning and the card's folder directly, without a pattern.
 */
#include "engine/backup/camera/folder_pattern.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace vessik;

namespace {

// What a rendering depends on besides the pattern and the date. The empty tag and the unset place
// are defaults that the empty-level cases rely on.
struct Facts {
  std::string camera = "Z 6";
  std::string tag;
  std::string zone = "UTC";
  std::string cardFolder;
  std::string locale = "en_US_POSIX";
  std::optional<std::string> place;
};

std::string render(std::string_view pattern, const char* iso, const Facts& facts = {}) {
  // The pattern is handed over twice, once inside the profile and once as the argument of
  // renderFolderPattern, so both agree in these tests.
  CameraProfile profile(facts.camera, std::nullopt, std::string(pattern), facts.tag,
                        CameraPreset::nikon());
  // The parsed date is dereferenced unchecked, so iso has to be text that parseIso8601 accepts.
  return renderFolderPattern(pattern, *parseIso8601(iso), profile, facts.zone, facts.cardFolder,
                             facts.locale, facts.place);
}

constexpr const char* may3 = "2024-05-03T10:15:00Z";

}  // namespace

TEST(FolderPattern, EveryTokenHasItsValue) {
  Facts facts;
  facts.camera = "A7 IV";
  facts.tag = "Wedding";
  facts.cardFolder = "100MSDCF";
  facts.place = "Lisbon";
  // A locale other than English keeps the two month tokens apart: {month} still gives May while
  // {monthLocal} gives Mai.
  facts.locale = "fr";
  struct Case {
    const char* pattern;
    const char* folder;
  };
  // Braces that do not enclose a known token are plain text. In {{yyyy}} the inner token becomes
  // 2024 and the outer pair stays, and a brace that is never closed is kept too.
  const Case cases[] = {
      {"{yyyy}/{yyyy}-{mm}-{month}", "2024/2024-05-May"},
      {"{yyyy}{mm}{dd}", "20240503"},
      {"{monthLocal}", "Mai"},
      {"{camera}/{tag}", "A7 IV/Wedding"},
      {"{cardFolder}", "100MSDCF"},
      {"{place} {yyyy}", "Lisbon 2024"},
      {"{yyyy}/{foo}", "2024/{foo}"},        // not a token: kept as written
      {"{YYYY}-{Month}", "{YYYY}-{Month}"},  // tokens are case-sensitive
      {"{{yyyy}}", "{2024}"},
      {"{yyyy", "{yyyy"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(render(c.pattern, may3, facts), c.folder) << c.pattern;
  }
}

TEST(FolderPattern, EmptyLevelsVanishAndTheYearIsTheLastResort) {
  Facts facts;  // empty tag, no place
  struct Case {
    const char* pattern;
    const char* folder;
  };
  // A level left with only dashes, underscores, dots or blanks is dropped: with an empty tag,
  // -{tag}_ becomes -_ and vanishes. An unset place behaves differently from an empty tag, since
  // it renders as "No location" and keeps its level. When no level is left, the result is the
  // year.
  const Case cases[] = {
      {"", "2024"},
      {"/", "2024"},
      {"//{tag}//", "2024"},
      {"{yyyy}/{yyyy}-{mm}-{dd} {tag}", "2024/2024-05-03"},
      {"{yyyy}/{tag}/{mm}", "2024/05"},
      {"{yyyy}/-{tag}_/{mm}", "2024/05"},
      {"{yyyy}/{place}", "2024/No location"},
      {"/{yyyy}//{mm}/", "2024/05"},
      {"  {yyyy}   trip  ", "2024 trip"},
      {"_{yyyy}-", "2024"},
      {"{tag}.", "2024"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(render(c.pattern, may3, facts), c.folder) << c.pattern;
  }
}

TEST(FolderPattern, OutsideTextNeverMakesALevelThatLeavesTheCopy) {
  struct Case {
    const char* camera;
    const char* pattern;
    const char* folder;
  };
  // Separators inside a camera name become dashes, so A7/IV stays one level, while the slashes of
  // the pattern still split levels. Levels of dots written in the pattern itself vanish as well.
  const Case cases[] = {
      {"A7/IV", "{yyyy}/{camera}/{yyyy}-{mm}", "2024/A7-IV/2024-05"},
      {"Cam:1\\2", "{camera}", "Cam-1-2"},
      {" . . ", "{yyyy}/{camera}", "2024"},  // only dots and spaces: the level vanishes
      {"..", "{camera}/{mm}", "05"},
      {"../../etc", "{camera}", "-etc"},
      {"Z 6", "{yyyy}/../{mm}/./x", "2024/05/x"},
  };
  for (const auto& c : cases) {
    Facts facts;
    facts.camera = c.camera;
    EXPECT_EQ(render(c.pattern, may3, facts), c.folder) << c.camera << " " << c.pattern;
  }
}

TEST(FolderPattern, TheDateIsReadInTheRunsTimeZone) {
  struct Case {
    const char* date;
    const char* zone;
    const char* folder;
  };
  // 23:30 UTC is 01:30 the next day in Berlin, and 02:00 UTC is 22:00 the day before in New York.
  // The Tokyo case carries the change through day, month and year at once. The last case keeps the
  // leading zero of a year below 1000.
  const Case cases[] = {
      {"2024-05-03T23:30:00Z", "UTC", "2024/05/03"},
      {"2024-05-03T23:30:00Z", "Europe/Berlin", "2024/05/04"},
      {"2024-05-04T02:00:00Z", "America/New_York", "2024/05/03"},
      {"2023-12-31T23:30:00Z", "Asia/Tokyo", "2024/01/01"},
      {"2024-05-03T23:30:00Z", "Not/AZone", "2024/05/03"},  // unknown zones read as GMT
      {"0999-03-01T00:00:00Z", "UTC", "0999/03/01"},
  };
  for (const auto& c : cases) {
    Facts facts;
    facts.zone = c.zone;
    EXPECT_EQ(render("{yyyy}/{mm}/{dd}", c.date, facts), c.folder) << c.date << " " << c.zone;
  }
  CameraProfile profile;
  // A date that is not a number renders as the epoch day. The call bypasses render, which takes
  // its dates from ISO text.
  EXPECT_EQ(renderFolderPattern("{yyyy}/{mm}/{dd}", Date{std::numeric_limits<double>::quiet_NaN()},
                                profile, "UTC", "", "en_US_POSIX", std::nullopt),
            "1970/01/01");
}

TEST(FolderPattern, MonthNamesFollowTheMonthLocaleOnlyInMonthLocal) {
  struct Case {
    const char* locale;
    const char* date;
    const char* folder;
  };
  // Expected names are spelled as UTF-8 bytes. French writes its months in lower case, so the
  // capital in Mai and Août has to be added.
  const Case cases[] = {
      {"en_US_POSIX", may3, "May May"},
      {"fr", may3, "May Mai"},
      {"fr_FR", "2024-08-03T10:00:00Z", "August Ao\xc3\xbbt"},
      {"de", "2024-03-03T10:00:00Z", "March M\xc3\xa4rz"},
      {"ru", may3, "May \xd0\x9c\xd0\xb0\xd0\xb9"},  // standalone nominative, capitalised
  };
  for (const auto& c : cases) {
    Facts facts;
    facts.locale = c.locale;
    EXPECT_EQ(render("{month} {monthLocal}", c.date, facts), c.folder) << c.locale;
  }
}

TEST(LocalMonthName, EveryMonthInTheDefaultLocaleIsTheEnglishName) {
  for (int month = 1; month <= 12; ++month) {
    EXPECT_EQ(localMonthName(month, "en_US_POSIX"), englishMonthName(month));
  }
  // Fixed names catch a shift in month numbering that the loop would miss if both functions shared
  // it.
  EXPECT_EQ(localMonthName(1, "fr"), "Janvier");
  EXPECT_EQ(localMonthName(5, "pl"), "Maj");
}

TEST(SafeNameComponent, ReplacesSeparatorsThenTrimsBlanksThenDots) {
  struct Case {
    // A std::string and not a const char*, because the case with a NUL inside needs its length of
    // 3; a plain pointer would end after the a.
    std::string text;
    std::string safe;
  };
  // Each separator is replaced by its own dash, so a//b gives a--b. The no-break space and the
  // ideographic space take several bytes in UTF-8 and are trimmed whole.
  const Case cases[] = {
      {"A7/IV", "A7-IV"},
      {"a//b", "a--b"},
      {"a:b\\c", "a-b-c"},
      {std::string("a\0b", 3), "a-b"},
      {"  name \t", "name"},
      {"\xc2\xa0name\xe3\x80\x80", "name"},
      {"\nname", "\nname"},  // line breaks are not trimmed
      {"..name..", "name"},
      {". x", " x"},  // blanks go before dots, so the space after the dot stays
      {"...", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(safeNameComponent(c.text), c.safe) << c.text;
  }
}

TEST(CardFolder, TheLastFolderOfTheRelativePath) {
  EXPECT_EQ(cardFolderOf("DCIM/100GOPRO/GX010042.MP4"), "100GOPRO");
  EXPECT_EQ(cardFolderOf("CLIP/A.MP4"), "CLIP");
  // A file at the top has no folder, which gives empty text.
  EXPECT_EQ(cardFolderOf("A.MP4"), "");
}
