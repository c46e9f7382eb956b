/*
 * Tests the short text for a range of dates and the division of a collection into months or years.
 * rangeText gets its dates directly, while dateRange takes them from the notes. The keys made by
 * periodKey, such as 2024-03, return in the groups of periodGroups and in the ids that periods
 * gives to the parts of a split. periods changes the ShootCollections it is given in place, and
 * returns false and leaves it alone when there is nothing to divide. Files are matched to notes by
 * path, and a path without a note counts as undated.
 */
#include "engine/collections/periods.hpp"

#include <gtest/gtest.h>

#include "collections/note_fixtures.hpp"
#include "engine/collections/date_range.hpp"

using namespace vessik;
using namespace vessik::Collections;
using vessik::test::at;
using vessik::test::photoNote;
using vessik::test::takenAt;

namespace {

// The source is fixed to guess, so the split test can see that the new parts are marked files
// instead.
FootageCollection collectionOf(std::string id, std::string name, std::string code,
                               std::vector<std::string> paths) {
  return FootageCollection(std::move(id), std::move(name), std::move(code),
                           FootageCollection::Source::guess, std::move(paths));
}

}  // namespace

TEST(DateRange, RangeTextTable) {
  struct Case {
    const char* first;
    const char* last;
    const char* reference;
    const char* text;
  };
  // The year is written when the first date's year differs from the reference's, and it is the
  // first date's year even if the range ends in the next one: 30 Dec 2023 to 2 Jan 2024 ends in ",
  // 2023". The second month is left out only within one month of one year, so Jan 30 to Jan 2
  // keeps both.
  const std::vector<Case> cases = {
      {"2024-03-03T10:00:00Z", "2024-03-03T10:00:00Z", "2024-06-01T00:00:00Z", "Mar 3"},
      {"2024-03-03T01:00:00Z", "2024-03-03T23:00:00Z", "2024-06-01T00:00:00Z", "Mar 3"},
      {"2024-03-03T10:00:00Z", "2024-03-09T10:00:00Z", "2024-06-01T00:00:00Z", "Mar 3 to 9"},
      {"2024-03-28T10:00:00Z", "2024-04-02T10:00:00Z", "2024-06-01T00:00:00Z", "Mar 28 to Apr 2"},
      {"2023-12-30T10:00:00Z", "2024-01-02T10:00:00Z", "2024-06-01T00:00:00Z",
       "Dec 30 to Jan 2, 2023"},
      {"2023-01-30T10:00:00Z", "2024-01-02T10:00:00Z", "2024-06-01T00:00:00Z",
       "Jan 30 to Jan 2, 2023"},
      {"2023-03-03T10:00:00Z", "2023-03-03T12:00:00Z", "2024-06-01T00:00:00Z", "Mar 3, 2023"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rangeText(at(c.first), at(c.last), at(c.reference)), c.text) << c.first;
  }
}

TEST(DateRange, DaysFallInTheCalendarsZone) {
  // 23:30 UTC on 3 March is already 4 March in Tokyo and still 3 March in New York.
  const Date late = at("2024-03-03T23:30:00Z");
  const Date reference = at("2024-06-01T00:00:00Z");
  EXPECT_EQ(rangeText(late, late, reference, "Asia/Tokyo"), "Mar 4");
  // 10:00 UTC is 19:00 on 3 March in Tokyo, so the same two moments span two days there and one
  // day in New York.
  EXPECT_EQ(rangeText(at("2024-03-03T10:00:00Z"), late, reference, "Asia/Tokyo"), "Mar 3 to 4");
  EXPECT_EQ(rangeText(at("2024-03-03T10:00:00Z"), late, reference, "America/New_York"), "Mar 3");
}

TEST(DateRange, UsesCaptureDatesOnly) {
  const Date reference = at("2024-06-01T00:00:00Z");
  FileNote undated = photoNote("a.jpg");
  // The modification date must not count here, unlike in the period tests below, where it stands
  // in for a missing capture date.
  undated.modified = at("2020-01-01T00:00:00Z");
  EXPECT_EQ(dateRange({undated}, reference), std::nullopt);
  EXPECT_EQ(dateRange({}, reference), std::nullopt);
  // The later photo comes first, so the range has to be found from the earliest and latest dates
  // and not from the order of the notes.
  const std::vector<FileNote> notes = {takenAt(photoNote("b.jpg"), at("2024-03-09T10:00:00Z")),
                                       undated,
                                       takenAt(photoNote("c.jpg"), at("2024-03-03T10:00:00Z"))};
  EXPECT_EQ(dateRange(notes, reference), "Mar 3 to 9");
}

TEST(Periods, KeysAndCounts) {
  // This and the next line sit on either side of midnight UTC at the end of March, one second
  // apart.
  EXPECT_EQ(periodKey(at("2024-03-31T23:59:59Z"), Period::month), "2024-03");
  EXPECT_EQ(periodKey(at("2024-04-01T00:00:00Z"), Period::month), "2024-04");
  // The year is padded to four digits, which keeps keys in date order when they are sorted as
  // text.
  EXPECT_EQ(periodKey(at("0999-04-01T00:00:00Z"), Period::year), "0999");
  EXPECT_EQ(periodName(Period::month), "month");
  EXPECT_EQ(periodName(Period::year), "year");

  FileNote byModification = photoNote("m.jpg");
  byModification.modified = at("2023-07-01T00:00:00Z");
  const std::vector<FileNote> notes = {
      takenAt(photoNote("a.jpg"), at("2024-03-01T10:00:00Z")),
      takenAt(photoNote("b.jpg"), at("2024-03-20T10:00:00Z")),
      takenAt(photoNote("c.jpg"), at("2024-05-02T10:00:00Z")),
      byModification,
      // The same path twice: only the first note counts.
      takenAt(photoNote("a.jpg"), at("2021-01-01T10:00:00Z")),
  };
  const auto all = collectionOf("x", "X", "XXX", {"a.jpg", "b.jpg", "c.jpg", "m.jpg", "nonote"});
  // The months are 2023-07, 2024-03 and 2024-05. The path without a note adds none, and the 2021
  // date on the second a.jpg note would make a fourth if it counted.
  EXPECT_EQ(periodCount(all, notes, Period::month), 3);
  EXPECT_EQ(periodCount(all, notes, Period::year), 2);
  EXPECT_EQ(periodCount(collectionOf("x", "X", "XXX", {"a.jpg", "b.jpg"}), notes, Period::month),
            1);

  const auto groups = periodGroups(all.paths, notesByPath(notes), Period::month);
  // Undated paths are kept under the empty key, which a map sorts before the dated ones.
  const std::map<std::string, std::vector<std::string>> expected = {{"", {"nonote"}},
                                                                    {"2023-07", {"m.jpg"}},
                                                                    {"2024-03", {"a.jpg", "b.jpg"}},
                                                                    {"2024-05", {"c.jpg"}}};
  EXPECT_EQ(groups, expected);
}

TEST(Periods, SplitByMonthReplacesTheCollectionInPlace) {
  const std::vector<FileNote> notes = {
      takenAt(photoNote("mar1.jpg"), at("2024-03-01T10:00:00Z")),
      takenAt(photoNote("mar2.jpg"), at("2024-03-20T10:00:00Z")),
      takenAt(photoNote("may.jpg"), at("2024-05-02T10:00:00Z")),
  };
  ShootCollections value;
  value.made = at("2024-06-01T00:00:00Z");
  value.collections = {collectionOf("first", "First", "FRS", {"f.jpg"}),
                       collectionOf("photos", "Photos", "PHT",
                                    {"mar1.jpg", "mar2.jpg", "may.jpg", "u1.jpg", "u2.jpg"}),
                       collectionOf("last", "Last", "LST", {"l.jpg"})};
  const ShootCollections before = value;

  // One of three collections becomes three parts, so five remain: the parts stand where the old
  // one stood, newest month first and undated last, and the last collection moves from index 2 to
  // 4.
  ASSERT_TRUE(periods("photos", Period::month, notes, value));
  ASSERT_EQ(value.collections.size(), 5u);
  EXPECT_EQ(value.collections[0], before.collections[0]);
  EXPECT_EQ(value.collections[4], before.collections[2]);
  EXPECT_EQ(value.made, before.made);

  // The references taken here point into the vector, so nothing may add or remove collections
  // while they are in use.
  const FootageCollection& may = value.collections[1];
  EXPECT_EQ(may.id, "photos-2024-05");
  EXPECT_EQ(may.name, "Photos \u00b7 May 2024");
  EXPECT_EQ(may.code, "MAY");
  EXPECT_EQ(may.source, FootageCollection::Source::files);
  EXPECT_EQ(may.paths, std::vector<std::string>{"may.jpg"});

  const FootageCollection& march = value.collections[2];
  EXPECT_EQ(march.id, "photos-2024-03");
  EXPECT_EQ(march.name, "Photos \u00b7 Mar 2024");
  EXPECT_EQ(march.code, "MAR");
  EXPECT_EQ(march.paths, (std::vector<std::string>{"mar1.jpg", "mar2.jpg"}));

  const FootageCollection& undated = value.collections[3];
  EXPECT_EQ(undated.id, "photos-undated");
  EXPECT_EQ(undated.name, "Photos \u00b7 No date");
  // Made from "No date" by its consonants, since there is no month to take a code from.
  EXPECT_EQ(undated.code, "NDT");
  EXPECT_EQ(undated.paths, (std::vector<std::string>{"u1.jpg", "u2.jpg"}));
}

TEST(Periods, SplitRefusalsChangeNothing) {
  const std::vector<FileNote> notes = {
      takenAt(photoNote("a.jpg"), at("2024-03-01T10:00:00Z")),
      takenAt(photoNote("b.jpg"), at("2024-03-20T10:00:00Z")),
  };
  ShootCollections value;
  value.collections = {collectionOf("photos", "Photos", "PHT", {"a.jpg", "b.jpg"})};
  const ShootCollections before = value;
  // Both photos fall in March, so the split would give a single part and is refused. An unknown id
  // is refused in the same way.
  EXPECT_FALSE(periods("photos", Period::month, notes, value));
  EXPECT_FALSE(periods("missing", Period::month, notes, value));
  EXPECT_EQ(value, before);

  // One more path without a note makes two groups: the month and the undated one.
  value.collections[0].paths.push_back("z-no-note.jpg");
  ASSERT_TRUE(periods("photos", Period::month, notes, value));
  ASSERT_EQ(value.collections.size(), 2u);
  EXPECT_EQ(value.collections[0].id, "photos-2024-03");
  EXPECT_EQ(value.collections[1].id, "photos-undated");
}

TEST(Periods, SplitCodesStayUniqueAcrossSplits) {
  const std::vector<FileNote> notes = {
      takenAt(photoNote("a1.jpg"), at("2024-03-01T10:00:00Z")),
      takenAt(photoNote("a2.jpg"), at("2024-04-01T10:00:00Z")),
      takenAt(photoNote("b1.jpg"), at("2024-03-02T10:00:00Z")),
      takenAt(photoNote("b2.jpg"), at("2024-04-02T10:00:00Z")),
  };
  ShootCollections value;
  value.collections = {collectionOf("a", "A", "AXX", {"a1.jpg", "a2.jpg"}),
                       collectionOf("b", "B", "BXX", {"b1.jpg", "b2.jpg"})};
  ASSERT_TRUE(periods("a", Period::month, notes, value));
  // The order of the two splits matters: APR and MAR are taken by the first, so the second puts a
  // digit in place of the last letter and gives AP1 and MA1.
  ASSERT_TRUE(periods("b", Period::month, notes, value));
  std::vector<std::string> codes;
  for (const auto& c : value.collections) codes.push_back(c.code);
  EXPECT_EQ(codes, (std::vector<std::string>{"APR", "MAR", "AP1", "MA1"}));
}

TEST(Periods, SplitByYearCodesFromTheNamesFirstLetter) {
  const std::vector<FileNote> notes = {
      takenAt(photoNote("a.jpg"), at("2023-03-01T10:00:00Z")),
      takenAt(photoNote("b.jpg"), at("2024-03-01T10:00:00Z")),
  };
  ShootCollections value;
  value.collections = {collectionOf("h", "holidays", "HLD", {"a.jpg", "b.jpg"})};
  ASSERT_TRUE(periods("h", Period::year, notes, value));
  ASSERT_EQ(value.collections.size(), 2u);
  EXPECT_EQ(value.collections[0].id, "h-2024");
  EXPECT_EQ(value.collections[0].name, "holidays \u00b7 2024");
  // The code is the first letter in upper case and the last two digits of the year, while the name
  // keeps its small h.
  EXPECT_EQ(value.collections[0].code, "H24");
  EXPECT_EQ(value.collections[1].code, "H23");

  // An empty name in a year split still gives a code from the year.
  ShootCollections unnamed;
  unnamed.collections = {collectionOf("n", "", "XXX", {"a.jpg", "b.jpg"})};
  ASSERT_TRUE(periods("n", Period::year, notes, unnamed));
  // With no name, the separator and its blanks still stand before the year, and the code is left
  // with the two digits alone.
  EXPECT_EQ(unnamed.collections[0].name, " \u00b7 2024");
  EXPECT_EQ(unnamed.collections[0].code, "24");
  EXPECT_EQ(unnamed.collections[1].code, "23");
}
