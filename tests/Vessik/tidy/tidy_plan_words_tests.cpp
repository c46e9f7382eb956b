// The plan screen's, the preview's and the carry screen's words, as tables over plain values.

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "Vessik/tidy/plan_words.hpp"

namespace vessik::app {
namespace {

// The expected words are compared letter for letter and hold grouped numbers such as 1,204, so
// each test runs with ICU's default locale set to en_US. That default belongs to the whole
// process, so TearDown has to put the earlier one back for whatever runs next.
class PlanWords : public ::testing::Test {
 protected:
  void SetUp() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  void TearDown() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(before_, status);
  }
  // Set while the fixture object is constructed, which gtest does before it calls SetUp, so this
  // holds the locale from before the change. Filled in after setDefault it would hold en_US, and
  // TearDown would restore the wrong one.
  icu::Locale before_ = icu::Locale::getDefault();
};

// Makes count files without a date and one dated file at the end, so the list under test has to
// leave the dated one out. For 4 it makes five files: IMG_0 to IMG_3 and dated.jpg. The "a/" in
// front shows that the list prints file names without their folder.
TidyScan undatedScan(int count) {
  TidyScan scan;
  scan.files.resize(static_cast<std::size_t>(count) + 1);
  for (int i = 0; i < count; ++i)
    scan.files[static_cast<std::size_t>(i)].rel = "a/IMG_" + std::to_string(i);
  scan.files.back().rel = "dated.jpg";
  scan.files.back().date = Date{1.7e9};
  return scan;
}

// The defaults suit tests that care about the destination alone. The size of 0 keeps byte totals
// to the moves that give one, and "x.jpg" lies in no folder, so such a move adds no source folder
// to a count of gathered folders.
TidyMove move(std::string to, TidyMove::Kind kind = TidyMove::Kind::placed,
              std::string from = "x.jpg", std::int64_t size = 0) {
  TidyMove m;
  m.from = std::move(from);
  m.to = std::move(to);
  m.size = size;
  m.kind = kind;
  return m;
}

TEST_F(PlanWords, TheUndatedQuestionAndItsList) {
  struct Case {
    int count;
    std::string question;
    std::string list;
  };
  // The counts sit around the limit of three names: 3 files are listed in full, and 4 are the
  // first to end in "and 1 more". For 1204 the rest is 1204 - 3 = 1,201, grouped like the count in
  // the question. A count of 1 also changes "have" and "they" to "has" and "it".
  for (const Case& c : std::vector<Case>{
           {1, "1 file has no date taken. Where should it go?", "IMG_0"},
           {3, "3 files have no date taken. Where should they go?", "IMG_0, IMG_1, IMG_2"},
           {4, "4 files have no date taken. Where should they go?",
            "IMG_0, IMG_1, IMG_2 and 1 more"},
           {1204, "1,204 files have no date taken. Where should they go?",
            "IMG_0, IMG_1, IMG_2 and 1,201 more"},
       }) {
    EXPECT_EQ(undatedQuestion(c.count), c.question);
    EXPECT_EQ(undatedList(undatedScan(c.count)), c.list) << c.count;
  }
}

TEST_F(PlanWords, GoRowAndHeadlineByMode) {
  EXPECT_EQ(goTitle(TidyMode::inPlace, 1), "Move 1 files");
  EXPECT_EQ(goTitle(TidyMode::copy, 2400), "Copy 2,400 files");
  EXPECT_EQ(guardLine(TidyMode::inPlace), "Nothing moves until you press this.");
  EXPECT_EQ(guardLine(TidyMode::copy), "Nothing is copied until you press this.");
  EXPECT_EQ(reassurance(TidyMode::inPlace),
            "Nothing is deleted. Undo puts every file back where it was.");
  EXPECT_EQ(reassurance(TidyMode::copy), "Your originals stay where they are.");
}

TEST_F(PlanWords, ExamplePathTargetAndRoom) {
  TidyPlan plan;
  // The undated move comes first on purpose: the example has to pass over it and take the placed
  // one. Once pop_back removes the placed move, an undated one is left and there is no example.
  plan.moves = {move("Undated/a.jpg", TidyMove::Kind::undated), move("2024/2024-05-May/b.jpg")};
  EXPECT_EQ(examplePath(plan), "2024 / 2024-05-May / b.jpg");
  plan.moves.pop_back();
  EXPECT_EQ(examplePath(plan), std::nullopt);

  EXPECT_EQ(targetLocation(std::nullopt, "CARD"), "");
  EXPECT_EQ(targetLocation(std::filesystem::path("/media/u/T7/Trip tidied"), "T7"),
            "T7 / Trip tidied");
  // A path that ends in a slash has an empty filename() in std::filesystem, so the last folder's
  // name must be found in spite of it. A missing label, here and with "" below, gives the folder's
  // name alone.
  EXPECT_EQ(targetLocation(std::filesystem::path("/media/u/T7/Trip tidied/"), std::nullopt),
            "Trip tidied");
  EXPECT_EQ(targetLocation(std::filesystem::path("/home/me/Out"), ""), "Out");
  // The root file system has no label: its name is its mount point.
  EXPECT_EQ(targetLocation(std::filesystem::path("/home/me/Pictures/Shoot tidied"), "/"),
            "Shoot tidied");
  EXPECT_EQ(roomLine(1'500'000'000, 40'000'000'000), "A new folder. 1.5 GB to copy, 40 GB free.");
}

TEST_F(PlanWords, OptionSummaryByLayoutAndNaming) {
  struct Case {
    TidyMode mode;
    TidyLayout layout;
    bool keepNames;
    std::vector<std::string> lines;
  };
  // The lines are compared as a whole vector, so their order counts too: number of files, mode,
  // layout, naming. A new layout needs a row here.
  for (const Case& c : std::vector<Case>{
           {TidyMode::copy,
            TidyLayout::month,
            false,
            {"12 files", "Copy to a new folder", "By month", "Camera prefixes"}},
           {TidyMode::inPlace,
            TidyLayout::day,
            true,
            {"12 files", "Reorganize in place", "By day", "Original names"}},
           {TidyMode::copy,
            TidyLayout::dayPlace,
            false,
            {"12 files", "Copy to a new folder", "By day and place", "Camera prefixes"}},
           {TidyMode::copy,
            TidyLayout::camera,
            false,
            {"12 files", "Copy to a new folder", "By camera", "Camera prefixes"}},
           {TidyMode::copy,
            TidyLayout::place,
            true,
            {"12 files", "Copy to a new folder", "By place", "Original names"}},
       }) {
    EXPECT_EQ(optionSummary(12, c.mode, c.layout, c.keepNames), c.lines);
  }
}

TEST_F(PlanWords, LandingsShownAndTheButton) {
  // Eight is the limit. Eight landings fit and the button's title is empty, which stands for no
  // button; the ninth cuts the list to eight and brings the button, whose title then depends on
  // whether the list is open.
  std::vector<TidyLanding> landings(9);
  EXPECT_EQ(shownLandings({landings.begin(), landings.begin() + 8}, false).size(), 8u);
  EXPECT_EQ(showAllTitle(8, false), "");
  EXPECT_EQ(shownLandings(landings, false).size(), 8u);
  EXPECT_EQ(showAllTitle(9, false), "Show all 9 folders");
  EXPECT_EQ(shownLandings(landings, true).size(), 9u);
  EXPECT_EQ(showAllTitle(9, true), "Show fewer");
}

TEST_F(PlanWords, NotesInTheirOrderWithTheirTones) {
  TidyPlan copy;
  copy.mode = TidyMode::copy;
  // Three source folders, trip, beach and zoo, end in the one folder 2024/a, which gives "3
  // folders gather into 1". The detail names two of them in alphabetical order, so beach comes
  // before trip although trip's move is first. The sizes add up to 500 + 500 + 0 = 1000 bytes.
  copy.moves = {move("2024/a/1.jpg", TidyMove::Kind::placed, "trip/1.jpg", 500),
                move("2024/a/2.jpg", TidyMove::Kind::numbered, "beach/1.jpg", 500),
                move("2024/a/3.jpg", TidyMove::Kind::placed, "zoo/3.jpg", 0)};
  copy.skipped.resize(1);
  copy.skipped[0].rel = "d.jpg";
  copy.skipped[0].reason = TidySkipReason::duplicate;
  copy.shortened = {"long"};
  copy.alreadyThere = {"x", "y"};
  // The room the tidy asks for: the bytes to copy and its 64 MiB reserve.
  const std::int64_t needed = 1000 + (64 << 20);
  const auto notes = previewNotes(copy, 100'000'000, "Trip");
  // ASSERT rather than EXPECT, since the lines below index up to notes[5] and must not run on a
  // shorter list.
  ASSERT_EQ(notes.size(), 6u);
  EXPECT_EQ(notes[0], (PreviewNote{"ok", "Room on the drive", "67.1 MB needed, 100 MB free"}));
  EXPECT_EQ(notes[1], (PreviewNote{"ok", "3 folders gather into 1", "beach and trip become a"}));
  EXPECT_EQ(notes[2], (PreviewNote{"info", "1 get a number",
                                   "Same name as a different file. Nothing is overwritten"}));
  EXPECT_EQ(notes[3], (PreviewNote{"info", "1 duplicates stay where they are",
                                   "Same contents as a file that's filed"}));
  EXPECT_EQ(notes[4], (PreviewNote{"info", "1 names are too long", "Shortened, numbers kept"}));
  EXPECT_EQ(notes[5], (PreviewNote{"ok", "2 already in place", "Left as they are"}));

  // Exactly as much room as the tidy asks for is enough, as the tidy counts it; a byte less is not,
  // and the go button goes off with it. Unknown room says nothing.
  EXPECT_EQ(previewNotes(copy, needed, "Trip")[0].title, "Room on the drive");
  EXPECT_FALSE(roomShort(copy, needed));
  // One byte less still rounds to 67.1 MB, so both figures read the same although the room is
  // short.
  EXPECT_EQ(previewNotes(copy, needed - 1, "Trip")[0],
            (PreviewNote{"warn", "Not enough room", "67.1 MB needed, 67.1 MB free"}));
  EXPECT_TRUE(roomShort(copy, needed - 1));
  EXPECT_FALSE(roomShort(copy, std::nullopt));
  // With the room note left out, the gathering note moves up to index 0.
  EXPECT_EQ(previewNotes(copy, std::nullopt, "Trip")[0].title, "3 folders gather into 1");

  TidyPlan inPlace;
  inPlace.mode = TidyMode::inPlace;
  inPlace.moves = {move("2024/a.jpg")};
  EXPECT_FALSE(roomShort(inPlace, 0));  // no room note in place, nothing held back
  EXPECT_EQ(
      previewNotes(inPlace, 1000, "Trip"),
      (std::vector<PreviewNote>{{"ok", "An undo log", "vessik-moves.json, at the top of Trip"}}));
}

TEST_F(PlanWords, FactsRootAndTally) {
  TidyPlan plan;
  plan.target = "/media/u/T7/Trip tidied";
  plan.foldersBefore = 1;
  plan.foldersAfter = 12;
  TidyScan scan;
  // A scan without files still counts as looked at and says 0 files are loose; a null scan, on the
  // next line, leaves the detail empty.
  EXPECT_EQ(nowFact(plan, &scan), (PreviewFact{"Now", "1 folder", "0 files loose at the top"}));
  EXPECT_EQ(nowFact(plan, nullptr).detail, "");
  EXPECT_EQ(afterFact(plan, TidyLayout::dayPlace),
            (PreviewFact{"After", "12 folders", "by day, named for the place"}));
  plan.foldersAfter = 1;
  EXPECT_EQ(afterFact(plan, TidyLayout::month).value, "1 folder");
  // When copying, the root is the last folder of the target. In place it is the name passed in,
  // even though the plan still has a target.
  EXPECT_EQ(previewRoot(plan, "Trip"), "Trip tidied");
  plan.mode = TidyMode::inPlace;
  EXPECT_EQ(previewRoot(plan, "Trip"), "Trip");

  TidySummary summary;
  summary.placed = 1200;
  plan.moves.resize(1204);
  // The total is the plan's number of moves, 1204. Without a plan it falls back to the number
  // placed, so 1,200 of 1,200, and without a summary the label stands alone.
  EXPECT_EQ(handBackTally(TidyMode::copy, summary, &plan),
            (std::vector<std::string>{"Copied and checked", "1,200 of 1,204"}));
  EXPECT_EQ(handBackTally(TidyMode::inPlace, summary, nullptr),
            (std::vector<std::string>{"Moved and logged", "1,200 of 1,200"}));
  EXPECT_EQ(handBackTally(TidyMode::copy, std::nullopt, &plan),
            (std::vector<std::string>{"Copied and checked"}));
}

TEST_F(PlanWords, CarryCountDetailAndCurrentFile) {
  const Date start{1.7e9};
  auto progress = [](int done, int total, std::int64_t bytesDone, std::int64_t bytesTotal) {
    TidyProgress p;
    p.phase = TidyProgress::Phase::placing;
    p.done = done;
    p.total = total;
    p.bytesDone = bytesDone;
    p.bytesTotal = bytesTotal;
    return std::optional<TidyProgress>(p);
  };
  struct Case {
    std::optional<TidyProgress> carrying;
    std::optional<Date> started;
    TidyMode mode;
    double elapsed;
    std::string detail;
  };
  const auto gb = std::int64_t{1'000'000'000};
  // The time left follows the pace so far. With 3 of 10 files in 3 s, a file takes 1 s and 7 are
  // left: 7s; at 30 s the same reckoning gives 70 s, about 1 min. No estimate appears when nothing
  // is done, when everything is done, when done exceeds total, or when the start lies after now
  // (30 - 100 = -70 s). A byte total of 0 drops the copied part.
  for (const Case& c : std::vector<Case>{
           {std::nullopt, start, TidyMode::copy, 30, ""},
           {progress(3, 10, gb, 4 * gb), start, TidyMode::copy, 30,
            "1 GB of 4 GB copied, all checked \u00B7 about 1 min left"},
           {progress(3, 10, gb, 4 * gb), start, TidyMode::inPlace, 30, "about 1 min left"},
           {progress(0, 10, 0, 0), start, TidyMode::inPlace, 30, ""},
           {progress(3, 10, 0, 0), start, TidyMode::copy, 3, "about 7s left"},
           {progress(10, 10, 4 * gb, 4 * gb), start, TidyMode::copy, 30,
            "4 GB of 4 GB copied, all checked"},
           {progress(3, 10, 0, 0), Date{start.secondsSince1970 + 100}, TidyMode::copy, 30, ""},
           {progress(12, 10, 0, 0), start, TidyMode::copy, 30, ""},
       }) {
    EXPECT_EQ(carryDetail(c.carrying, c.started, c.mode, Date{start.secondsSince1970 + c.elapsed}),
              c.detail);
  }
  // Without progress, or with a total of 0, the count is 0 of 1, so done divided by total stays
  // defined.
  EXPECT_EQ(carryCount(std::nullopt), (CarryCount{0, 1}));
  EXPECT_EQ(carryCount(progress(0, 0, 0, 0)), (CarryCount{0, 1}));
  EXPECT_EQ(carryOfTotal(carryCount(progress(3, 1204, 0, 0))), " of 1,204 files");

  auto placing = progress(1, 2, 0, 0);
  placing->current = "2024/IMG_0001.JPG";
  // The current path alone isn't enough: the destination must be known too, since the folder shown
  // is taken from it.
  EXPECT_EQ(currentFile(placing), std::nullopt);
  placing->to = "2024/2024-05-01/IMG_0001.JPG";
  EXPECT_EQ(currentFile(placing), (CurrentFile{"IMG_0001.JPG", "2024/2024-05-01"}));
}

}  // namespace
}  // namespace vessik::app
