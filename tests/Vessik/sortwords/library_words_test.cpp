// The "Sorted" window's words and its page for a place: sidebar rows, away and empty messages,
// tile lines, the kind tile's action, the closing note and the search summary.

#include "Vessik/sortwords/library_words.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace vessik::app {
namespace {

// Fixes the ICU default locale to US English around each test, because the expected dates and
// grouped numbers depend on it, and puts the old one back afterwards. sortOf and pickOf then build
// recent sorts and found collections with just the fields the words are made from. The tests pass
// these to the functions for the sidebar, the page choice, the tiles and the search, and compare
// whole strings. Roots and labels matter most: the root gives the folder's name, the labels the
// drives to plug in.
class English : public ::testing::Test {
 protected:
  void SetUp() override {
    UErrorCode status = U_ZERO_ERROR;
    // The old locale has to be read before the next line replaces it, or TearDown would have
    // nothing to go back to.
    before_ = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  // The default locale belongs to the whole process, so leaving it changed would reach tests
  // outside this fixture.
  void TearDown() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(before_, status);
  }
  icu::Locale before_;
};

// At this hour it is March 4 in zones from UTC-9 to UTC+14.
constexpr double march4 = 1'741'080'000;  // 2025-03-04T09:20:00Z

RecentSort sortOf(std::string root, std::vector<std::string> labels, int collections = 4,
                  int items = 1204, std::optional<std::string> title = std::nullopt) {
  std::vector<std::filesystem::path> roots;
  // An empty root means no roots at all, not one root with an empty path.
  if (!root.empty()) roots.emplace_back(root);
  return RecentSort{SortedShootRef{roots, std::move(labels), "", std::nullopt, std::move(title)},
                    items, collections, Date{march4}};
}

// The paths are made up as f0, f1 and so on; the words use only how many there are.
LibraryPick pickOf(const RecentSort& sort, std::string id, std::string name, int files) {
  std::vector<std::string> paths;
  for (int i = 0; i < files; ++i) paths.push_back("f" + std::to_string(i));
  return {sort, FootageCollection(std::move(id), std::move(name), "ABC",
                                  FootageCollection::Source::files, paths)};
}

TEST_F(English, SidebarRowsAndThePageForAPlace) {
  const RecentSort here = sortOf("/home/me/Beach", {thisComputerLabel}, 0);
  const RecentSort drive = sortOf("/media/me/A/Trip", {"A"}, 12);
  // A reachable folder shows its number of collections, even when that is 0.
  EXPECT_EQ(sortRow(here, true, std::nullopt),
            (SidebarRowWords{"folder", "Beach", "0", false, false}));
  // "not plugged in" takes the place of the 12 collections, and the selected place is matched by
  // the folder's path.
  EXPECT_EQ(sortRow(drive, false, "/media/me/A/Trip"),
            (SidebarRowWords{"externaldrive", "Trip", "not plugged in", true, true}));
  // The row keeps the part before the comma, so the dates are dropped.
  EXPECT_EQ(tripRow(pickOf(drive, "trip-1", "Lisbon, Mar 3 to Mar 9", 2)),
            (SidebarRowWords{"mappin.and.ellipse", "Lisbon", std::nullopt, false, false}));

  struct Case {
    std::optional<std::string> place;
    bool anySorts;
    std::optional<RecentSort> sort;
    bool reachable;
    LibraryPage page;
  };
  // Reachability matters only once a sort is found for the place. Without one, with or without a
  // place, the page depends on whether there are any sorts: overview if so, empty if not.
  for (const Case& c : std::vector<Case>{
           {std::nullopt, false, std::nullopt, false, LibraryPage::empty},
           {std::nullopt, true, std::nullopt, false, LibraryPage::overview},
           {"/gone", true, std::nullopt, false, LibraryPage::overview},  // forgotten meanwhile
           {"/gone", false, std::nullopt, false, LibraryPage::empty},
           {"/media/me/A/Trip", true, drive, true, LibraryPage::folder},
           {"/media/me/A/Trip", true, drive, false, LibraryPage::away}})
    EXPECT_EQ(libraryPage(c.place, c.anySorts, c.sort, c.reachable), c.page);
}

TEST_F(English, AwayPagesSayMovedOrWhichDrivesToPlugIn) {
  // A folder labelled as on this computer has no drive to plug in, so the message speaks of moving
  // or renaming.
  EXPECT_EQ(awayMessage(sortOf("/home/me/Beach", {thisComputerLabel}, 1)),
            (MessageWords{"folder.badge.questionmark", "Beach isn't where it was",
                          "It was sorted Mar 4 into 1 collection. If you moved or renamed it, "
                          "sort it again where it is now."}));
  const MessageWords three = awayMessage(sortOf("/media/me/A/Trip", {"A", "B", "C"}, 12));
  EXPECT_EQ(three.symbol, "externaldrive");
  EXPECT_EQ(three.title, "Plug in A, B and C to see this sort");
  EXPECT_EQ(three.body,
            "Trip was sorted Mar 4 into 12 collections. They're kept, so nothing is "
            "lost while it's unplugged.");
  EXPECT_EQ(awayMessage(sortOf("/media/me/A/Trip", {"A", "B"})).title,
            "Plug in A and B to see this sort");
  EXPECT_EQ(emptyMessage().title, "Nothing sorted yet");
}

TEST_F(English, TileLinesAndTheKindTilesAction) {
  const RecentSort summer = sortOf("/media/me/A/Summer", {"A"});
  // The comma in 1,204 is the grouping of the US English locale.
  EXPECT_EQ(coverMeta(summer), "4 collections · 1,204 items · Mar 4");
  EXPECT_EQ(coverMeta(sortOf("/x", {"A"}, 1, 1)), "1 collection · 1 item · Mar 4");
  const LibraryPick lisbon = pickOf(summer, "trip-1", "Lisbon, Mar 3 to Mar 9", 12);
  // The part after the comma in the collection's name serves as its dates. "Porto" below has no
  // comma, so only the folder remains.
  EXPECT_EQ(tripMeta(lisbon), "Mar 3 to Mar 9 · Summer");
  EXPECT_EQ(tripMeta(pickOf(summer, "trip-2", "Porto", 3)), "Summer");
  // Here the number of files stands between the dates and the folder.
  EXPECT_EQ(hitDetail(lisbon), "Mar 3 to Mar 9 · 12 items · Summer");
  EXPECT_EQ(hitDetail(pickOf(summer, "drone", "Drone", 1)), "1 item · Summer");

  const RecentSort other = sortOf("/media/me/B/Summer", {"B"});
  const RecentSort third = sortOf("/media/me/C/Winter", {"C"});
  const LibraryKind one{"Drone", {pickOf(summer, "drone", "Drone", 3)}};
  // Two folders on different drives share the name Summer, and the second pick's name differs from
  // the kind's in case.
  const LibraryKind sameName{"Drone", {one.picks[0], pickOf(other, "d", "drone", 2)}};
  const RecentSort fourth = sortOf("/media/me/D/Spring", {"D"});
  const LibraryKind three{"Drone",
                          {one.picks[0], sameName.picks[1], pickOf(third, "d", "Drone", 1),
                           pickOf(fourth, "d", "Drone", 1)}};
  EXPECT_EQ(kindFoldersLine(one), "Summer");
  // Folders are told apart by name here, so two called Summer read as one. In the next check four
  // picks give Summer, Winter and Spring, hence 3 folders.
  EXPECT_EQ(kindFoldersLine(sameName), "Summer");
  EXPECT_EQ(kindFoldersLine(three), "3 folders");
  // With a single folder the action carries its path; with several there is no one place to go, so
  // only the kind's name is given.
  EXPECT_EQ(kindAction(one), (KindAction{"/media/me/A/Summer", "Drone"}));
  EXPECT_EQ(kindAction(three), (KindAction{std::nullopt, "Drone"}));
}

TEST_F(English, ClosingNoteAndSearchSummary) {
  const RecentSort lisbon = sortOf("/media/me/A/Lisbon", {"A"});
  const RecentSort porto = sortOf("/media/me/A/Porto", {"A"});
  const RecentSort both = sortOf("/media/me/B/Faro", {"B", "A"});
  EXPECT_EQ(closingNote({}), "");
  EXPECT_EQ(closingNote({lisbon}), "Lisbon isn't in the shelves above until A is plugged in.");
  // Both folders are on drive A, which is named once.
  EXPECT_EQ(closingNote({lisbon, porto}),
            "Lisbon and Porto aren't in the shelves above until A is plugged in.");
  // The labels were given as B, A but come out in alphabetical order.
  EXPECT_EQ(closingNote({both}), "Faro isn't in the shelves above until A and B are plugged in.");

  const RecentSort here = sortOf("/home/me/Beach", {thisComputerLabel});
  const RecentSort rootless = sortOf("", {"A"}, 1, 1, "Loose");
  std::vector<LibraryPick> twelve;
  // i % 3 deals the picks out over three folders, four to each. The one without roots still counts
  // as a folder, so the summary says 3.
  for (int i = 0; i < 12; ++i)
    twelve.push_back(pickOf(i % 3 == 0   ? here
                            : i % 3 == 1 ? porto
                                         : rootless,
                            "c" + std::to_string(i), "Drone", 1));
  EXPECT_EQ(searchSummary("drone", {}, {}), "No collection matches \u201Cdrone\u201D.");
  EXPECT_EQ(searchSummary("drone", {twelve[0]}, {}),
            "1 collection matches \u201Cdrone\u201D in 1 folder.");
  EXPECT_EQ(searchSummary("drone", twelve, {}),
            "12 collections match \u201Cdrone\u201D in 3 folders.");
  // Folders that can't be searched get a sentence of their own, even when nothing matched.
  EXPECT_EQ(searchSummary("x", {}, {both}),
            "No collection matches \u201Cx\u201D. Faro can't be searched until A and B is "
            "plugged in.");
}

}  // namespace
}  // namespace vessik::app
