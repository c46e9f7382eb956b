// One sorted folder's visible paths, checks, name parts and lines, and the library's picks, kinds
// and hits.

#include "Vessik/sortwords/shoot_view.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "Vessik/sortwords/library_picks.hpp"

namespace vessik::app {
namespace {

// These tests cover how one sorted folder is shown and searched, and how several sorted folders
// are gathered into a library. Small builders make collections, notes and sorts in memory, and the
// tests hand these to the view functions and compare whole results. The same collections and notes
// feed the visible paths, the row lines and the headline, so the order in which paths are stored
// matters throughout. Tests whose text depends on the language hold a LocaleScope, which changes
// ICU's process-wide default locale and restores it when the scope ends.
class LocaleScope {
 public:
  explicit LocaleScope(const char* name) : before_(icu::Locale::getDefault()) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(name), status);
  }
  // Running in the destructor means the old locale also comes back when an ASSERT leaves the test
  // early.
  ~LocaleScope() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(before_, status);
  }

 private:
  icu::Locale before_;
};

FootageCollection shootCollectionOf(std::string id, std::string name,
                                    std::vector<std::string> paths) {
  FootageCollection c(std::move(id), std::move(name), "ABC", FootageCollection::Source::files, {});
  // Assigned after construction, so the field holds exactly the order the test wrote, which the
  // ordering tests below depend on.
  c.paths = std::move(paths);  // stored order as the file gives it
  return c;
}

FileNote noteOf(const std::string& path, bool clip = false, std::optional<double> seconds = {}) {
  FileNote note(path, clip ? FileNote::Kind::clip : FileNote::Kind::photo, 10, Date{1.7e9});
  note.seconds = seconds;
  return note;
}

ShootCollections shootOf(std::vector<FootageCollection> collections) {
  return ShootCollections{"", std::move(collections), Date{0.0}};
}

TEST(ShootView, TitleDropsALeadingDate) {
  struct Case {
    std::optional<std::string> title;
    std::string folder;
    std::string expected;
  };
  // A given title wins as it stands. Otherwise the last part of the folder is used without its
  // leading date: "Trips/2024-05-01 Lisbon" gives "2024-05-01 Lisbon" and then "Lisbon". A name
  // that is only a date stays whole, since cutting it would leave nothing.
  for (const Case& c : std::vector<Case>{{std::nullopt, "Trips/2024-05-01 Lisbon", "Lisbon"},
                                         {std::nullopt, "2024-05-01", "2024-05-01"},
                                         {std::nullopt, "", ""},
                                         {"Beach", "2024-05-01 Lisbon", "Beach"}}) {
    SortedShootRef ref{{"/a"}, {}, c.folder, std::nullopt, c.title};
    EXPECT_EQ(shootTitle(ref), c.expected) << c.folder;
  }
}

TEST(ShootView, SearchLooksAtNamesLabelsAndText) {
  const auto beach = shootCollectionOf("beach", "Beach days", {"a/IMG_1.JPG", "a/IMG_2.JPG"});
  ShootNotes notes;
  // Only the first photo gets a note. The second shows that a path without one can still match by
  // its file name or its collection's name.
  notes["a/IMG_1.JPG"] = noteOf("a/IMG_1.JPG");
  notes["a/IMG_1.JPG"].labels = {{"Lisbon", 0.9}};
  notes["a/IMG_1.JPG"].text = {"EXIT 12"};
  struct Case {
    std::string query;
    std::string path;
    bool passes;
  };
  // Blanks around the query and letter case are ignored, and a blank query lets everything
  // through. "DAYS" passes for a photo whose own name lacks it because the collection is called
  // "Beach days".
  for (const Case& c : std::vector<Case>{{"  ", "a/IMG_2.JPG", true},
                                         {" lisbon ", "a/IMG_1.JPG", true},
                                         {"lisbon", "a/IMG_2.JPG", false},
                                         {"exit", "a/IMG_1.JPG", true},
                                         {"img_2", "a/IMG_2.JPG", true},
                                         {"a/", "a/IMG_2.JPG", false},  // the file name only
                                         {"DAYS", "a/IMG_2.JPG", true}})
    EXPECT_EQ(pathMatches(c.path, beach, notes, searchNeedle(c.query)), c.passes) << c.query;
}

TEST(ShootView, APathInTwoCollectionsLeadsInTheFirstAndTrailsInTheLater) {
  // "a" sits in both "one" and "three". The first holder keeps it in its stored place, while
  // "three" stores a, c but shows c, a. The order over the whole folder lists "a" once, where it
  // first appears.
  const ShootCollections shoot =
      shootOf({shootCollectionOf("one", "One", {"x", "a"}), shootCollectionOf("two", "Two", {"b"}),
               shootCollectionOf("three", "Three", {"a", "c"})});
  const ShootNotes notes;
  EXPECT_EQ(visiblePaths(shoot, shoot.collections[0], notes, ""),
            (std::vector<std::string>{"x", "a"}));
  EXPECT_EQ(visiblePaths(shoot, shoot.collections[2], notes, ""),
            (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(visibleOrder(shoot, notes, ""), (std::vector<std::string>{"x", "a", "b", "c"}));
  EXPECT_EQ(visibleCollections(shoot, notes, "t").size(), 2u);  // the names "Two" and "Three"
}

TEST(ShootView, ClicksToggleAndShiftClicksAddARange) {
  const std::vector<std::string> order = {"p1", "p2", "p3", "p4", "p5", "p6", "p7"};
  // From the fifth to the second: second to fifth added, the seventh stays.
  EXPECT_EQ(clicked({"p7"}, order, "p5", "p2", true),
            (std::set<std::string>{"p2", "p3", "p4", "p5", "p7"}));
  // No earlier click, or an anchor the search hides: a plain toggle.
  EXPECT_EQ(clicked({}, order, std::nullopt, "p2", true), (std::set<std::string>{"p2"}));
  EXPECT_EQ(clicked({"p2"}, order, "hidden", "p2", true), (std::set<std::string>{}));
  // A row: all checked → unchecked exactly those.
  EXPECT_EQ(toggled({"p1", "p2", "p9"}, {"p1", "p2"}), (std::set<std::string>{"p9"}));
  // A row that is only partly checked becomes fully checked; it is cleared only when all of its
  // paths were checked.
  EXPECT_EQ(toggled({"p1"}, {"p1", "p2"}), (std::set<std::string>{"p1", "p2"}));
  // Paths found in the visible order come first, in that order. The others follow sorted by name,
  // so "b" comes before "z".
  EXPECT_EQ(checkedInOrder({"z", "p3", "b", "p1"}, order),
            (std::vector<std::string>{"p1", "p3", "b", "z"}));
}

TEST(ShootView, NamePartsSplitOnlyATripsDates) {
  struct Case {
    std::string id, name, part;
    std::optional<std::string> dates;
  };
  for (const Case& c :
       std::vector<Case>{{"trip-1", "Lisbon, Mar 3 to Mar 9", "Lisbon", "Mar 3 to Mar 9"},
                         {"trip-1", "Porto", "Porto", std::nullopt},
                         {"b-roll", "B-roll, Mar 3", "B-roll, Mar 3", std::nullopt}}) {
    // The date part comes back without the comma that joined it to the name, and is absent when
    // the id isn't a trip's.
    const auto [part, dates] = nameParts(shootCollectionOf(c.id, c.name, {}));
    EXPECT_EQ(part, c.part);
    EXPECT_EQ(dates, c.dates);
  }
}

TEST(ShootView, ClockTextRoundsHalvesAway) {
  // Rounding happens before the split into hours, minutes and seconds: 3599.5 becomes 3600 and so
  // "1:00:00", where splitting first could give a 60 in the seconds. 62.5 tells the rounding rules
  // apart, as rounding halves to even would give 1:02.
  for (const auto& [seconds, text] :
       std::vector<std::pair<double, std::string>>{{0, "0:00"},
                                                   {59, "0:59"},
                                                   {245, "4:05"},
                                                   {3599.5, "1:00:00"},
                                                   {3729, "1:02:09"},
                                                   {62.5, "1:03"}})
    EXPECT_EQ(clockText(seconds), text) << seconds;
}

TEST(ShootView, LinesOfTheFolderRowsAndChecks) {
  LocaleScope english("en_US");
  SortedShootRef here{{"/home/me/Beach"}, {"this computer"}, "", std::nullopt, "Beach"};
  EXPECT_EQ(awayLine(here, "Beach"), "They're still in Beach.");
  SortedShootRef drive{{"/media/a"}, {"A", "B"}, "Trips/Lisbon", std::nullopt, std::nullopt};
  EXPECT_EQ(awayLine(drive, "Lisbon"), "They're still in Lisbon on A and B.");

  std::vector<std::string> paths;
  ShootNotes notes;
  // The clips last 2.5 + 3 × 20 = 62.5 seconds, which the row below shows as 1:03. The photos
  // added after them get no notes and are still counted as photos.
  for (int i = 0; i < 4; ++i) {
    paths.push_back("c" + std::to_string(i) + ".mp4");
    notes[paths.back()] = noteOf(paths.back(), true, i == 0 ? 2.5 : 20);
  }
  for (int i = 0; i < 3; ++i) paths.push_back("p" + std::to_string(i) + ".jpg");
  const ShootCollections shoot =
      shootOf({shootCollectionOf("mix", "Mix", paths),
               shootCollectionOf("photos", "Photos", {"p0.jpg", "z1.jpg"})});
  EXPECT_EQ(rowSummary(shoot, shoot.collections[0], notes, ""), "4 clips · 1:03, 3 photos");
  EXPECT_EQ(rowSummary(shoot, shoot.collections[1], notes, "z1"), "1 of 2 photos");
  // Under a search the first number counts matches and the second the whole row, 4 clips and 3
  // photos. The noun and the length follow the matches alone, so 2.5 seconds reads 0:03.
  EXPECT_EQ(rowSummary(shoot, shoot.collections[0], notes, "c0"), "1 of 7 clips · 0:03");

  EXPECT_EQ(checkedSummary({}, notes), "");
  EXPECT_EQ(checkedSummary({"c0.mp4", "p0.jpg", "z1.jpg"}, notes), "1 clip, 2 photos");
  EXPECT_EQ(checkedDetail({}, shoot, notes), "from 0 rows");
  // p0 is held by both rows: the first holder counts once.
  EXPECT_EQ(checkedDetail({"c1.mp4", "p0.jpg"}, shoot, notes), "0:20 of footage · from 1 row");
  // z1 is held by the second row and p0 counts for the first, which makes two. A path that no row
  // holds adds none.
  EXPECT_EQ(checkedDetail({"z1.jpg", "p0.jpg", "nowhere"}, shoot, notes), "from 2 rows");
}

TEST(ShootView, HeadlineDatesCamerasAndItems) {
  LocaleScope english("en_US");
  const Date now{1'767'000'000};  // late December 2025
  ShootNotes notes;
  std::vector<std::string> paths;
  auto add = [&](const std::string& path, double taken, std::optional<std::string> camera) {
    FileNote note = noteOf(path);
    note.taken = Date{taken};
    note.camera = camera;
    notes[path] = note;
    paths.push_back(path);
  };
  for (int i = 0; i < 5; ++i) add("b" + std::to_string(i), 1'741'200'000, "Beta");
  for (int i = 0; i < 5; ++i) add("a" + std::to_string(i), 1'741'300'000, "Alpha");
  for (int i = 0; i < 2; ++i) add("c" + std::to_string(i), 1'741'400'000, "Gamma");
  const ShootCollections shoot = shootOf({shootCollectionOf("all", "All", paths)});
  // The date is the earliest one, without its year because that is also the year of `now`. Alpha
  // and Beta tie at 5 items, so the name decides although Beta was added first, and Gamma becomes
  // the "1 more".
  EXPECT_EQ(headline(shoot, notes, now), "MAR 5 · ALPHA, BETA AND 1 MORE · 12 ITEMS");
  add("old", 1'700'000'000, std::nullopt);
  // The item count comes from the collections, but the cameras come from all the notes passed in:
  // the only file here has no camera, yet Alpha and Beta are still named. 2023 is not the year of
  // `now`, so it is written out.
  EXPECT_EQ(headline(shootOf({shootCollectionOf("x", "X", {"old"})}), notes, now),
            "NOV 14, 2023 · ALPHA, BETA AND 1 MORE · 1 ITEM");
  EXPECT_EQ(headline(shootOf({}), {}, now), "0 ITEMS");
  // Slash, colon and backslash each turn into a hyphen, and the flag picks the .xml ending over
  // .fcpxml.
  EXPECT_EQ(exportFileName("Trip 1/2: A\\B", false), "Trip 1-2- A-B, sorted.fcpxml");
  EXPECT_EQ(exportFileName("Trip", true), "Trip, sorted.xml");
}

RecentSort shootSortOf(std::string root, std::string title) {
  return RecentSort{SortedShootRef{{root}, {"A"}, "", std::nullopt, std::move(title)}, 0, 0,
                    Date{0.0}};
}

TEST(LibraryPicks, PicksKindsAndHits) {
  const RecentSort first = shootSortOf("/one", "Same");
  const RecentSort second = shootSortOf("/two", "Same");
  const RecentSort away = shootSortOf("/away", "Away");
  const std::vector<SortCollections> sorts = {
      {first, shootOf({shootCollectionOf("other", "Other", {"o"}),
                       shootCollectionOf("drone", "Drone", {"1", "2"}),
                       shootCollectionOf("trip-1", "Lisbon, Mar 3 to Mar 9", {"t"}),
                       shootCollectionOf("empty", "Empty", {}),
                       shootCollectionOf("animals", "Animals", {"a1", "a2", "a3", "a4"})})},
      {second, shootOf({shootCollectionOf("d", "drone", {"3", "4"}),
                        shootCollectionOf("zoo", "Zoo", {"z1", "z2", "z3", "z4"}),
                        shootCollectionOf("broll", "B-roll ", {"b"})})},
      {away, std::nullopt}};
  const auto picks = libraryPicks(sorts);
  // Eight collections give six picks, because "Other" and the empty one are left out and a sort
  // without collections adds none. ASSERT guards the indexing below.
  ASSERT_EQ(picks.size(), 6u);
  EXPECT_EQ(picks[0].id(), "/one/drone");
  EXPECT_EQ(libraryTrips(picks).size(), 1u);

  const auto kinds = libraryKinds(picks);
  std::vector<std::string> names;
  for (const auto& kind : kinds) names.push_back(kind.name);
  // More items first; equal items in plain code-point order.
  EXPECT_EQ(names, (std::vector<std::string>{"Animals", "Drone", "Zoo", "B-roll "}));
  EXPECT_EQ(kinds[1].items(), 4);
  EXPECT_EQ(kinds[1].picks[0].sort.id(), "/one");
  // Both sorts have the title "Same", so the folder is listed once although the picks come from
  // two roots.
  EXPECT_EQ(kinds[1].folders(), std::vector<std::string>{"Same"});
  EXPECT_EQ(kinds[1].id(), "drone");

  // A blank search finds nothing here, whereas in a single folder it lets every path through.
  EXPECT_TRUE(libraryHits(picks, "   ").empty());
  EXPECT_EQ(libraryHits(picks, " DRONE").size(), 2u);
  EXPECT_EQ(libraryHits(picks, "mar 3").size(), 1u);

  SortedShootRef rootless{{}, {}, "", std::nullopt, std::nullopt};
  EXPECT_EQ(
      (LibraryPick{RecentSort{rootless, 0, 0, Date{0.0}}, shootCollectionOf("trip-01", "T", {"x"})}
           .id()),
      "/trip-01");
}

}  // namespace
}  // namespace vessik::app
