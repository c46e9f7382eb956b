// The hand-back screen's and the refine sheet's words, and the receipt file, as tables over
// plain values.

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cstdlib>

#include "Vessik/tidy/hand_back_words.hpp"
#include "Vessik/tidy/refine_sheet_words.hpp"
#include "engine/tidy/scan_views.hpp"

namespace vessik::app {
namespace {

// Fixes the locale for each test, because the expected words hold English dates and grouped
// numbers such as "1,205". ICU's default locale belongs to the whole process, so every change here
// has to be undone for the tests that follow.
class HandBackWords : public ::testing::Test {
 protected:
  void SetUp() override {
    // ICU calls do nothing when handed a status that already holds an error, so it has to start at
    // U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  // Googletest also runs this after a failed ASSERT, so the earlier locale comes back even when a
  // test stops halfway.
  void TearDown() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(before_, status);
  }
  // Read while the fixture is constructed, which is before SetUp switches the locale. Moved into
  // SetUp after the switch, it would save en_US instead.
  icu::Locale before_ = icu::Locale::getDefault();
};

// 2024-05-03T18:15:00Z
constexpr Date may3{1714760100};

// Leaving out of gives a skip that names no twin; the receipt then prints the reason alone, as in
// "(helper)".
TidySkip skip(std::string rel, TidySkipReason reason, std::optional<std::string> of = {}) {
  TidySkip s;
  s.rel = std::move(rel);
  s.reason = reason;
  s.of = std::move(of);
  return s;
}

TidyMove handBackMove(std::string from, std::string to) {
  TidyMove m;
  m.from = std::move(from);
  m.to = std::move(to);
  return m;
}

/// count files in folder, spread over days days (one a day in turn).
void addHandBackFiles(TidyScan& scan, const std::string& folder, int count, int days) {
  for (int i = 0; i < count; ++i) {
    TidyFile file;
    file.rel = Tidy::joinPath(folder, "f" + std::to_string(i) + ".jpg");
    // The remainder deals the days out in turn: 350 files over 3 days put 117, 117 and 116 files
    // on May 3, 4 and 5, all at 18:15 UTC.
    file.date = Date{may3.secondsSince1970 + 86400.0 * (i % days)};
    scan.files.push_back(file);
  }
}

TEST_F(HandBackWords, ResultRowsShowWhatAppliesInTheirOrder) {
  using Rows = std::vector<ResultRow>;
  TidySummary copy;
  // Numbered and undated files are part of placed, so the first row shows the rest: 120 - 10 - 5 =
  // 105. Files already in place are counted apart and take nothing off.
  copy.placed = 120;
  copy.numbered = 10;
  copy.undated = 5;
  copy.alreadyThere = 3;
  EXPECT_EQ(resultRows(copy, TidyOptions::Undated::fileDate),
            (Rows{{"ok", "Copied and checked", std::nullopt, 105},
                  {"info", "Numbered", "Same name as a different file", 10},
                  {"info", "Filed by file date", std::nullopt, 5},
                  {"info", "Already in place", std::nullopt, 3}}));

  TidySummary moved;
  moved.mode = TidyMode::inPlace;
  moved.placed = 7;
  moved.undated = 2;
  // Two of the five are duplicates, with or without a named twin, and get their own row. The
  // helper, the empty file and the one not here share the Skipped row, hence 3.
  moved.skipped = {skip("a", TidySkipReason::duplicate, "b"), skip("c", TidySkipReason::helper),
                   skip("d", TidySkipReason::duplicate), skip("e", TidySkipReason::empty),
                   skip("f", TidySkipReason::notHere)};
  // Two failures with different reasons make one row: it counts both and quotes the first reason.
  moved.failed = {{"x.jpg", "No room left"}, {"y.jpg", "Busy"}};
  moved.removedFolders = {"old"};
  EXPECT_EQ(resultRows(moved, std::nullopt),
            (Rows{{"ok", "Moved", std::nullopt, 5},
                  {"info", "In Undated", std::nullopt, 2},
                  {"info", "Duplicates, left where they are", std::nullopt, 2},
                  {"info", "Skipped", "Helpers, empty files, iCloud placeholders", 3},
                  {"warn", "Couldn't be placed", "No room left", 2},
                  {"info", "Empty folders removed", "Undo puts them back", 1}}));

  // Only others: the skipped row alone.
  TidySummary others;
  others.skipped = {skip("c", TidySkipReason::package)};
  EXPECT_EQ(resultRows(others, std::nullopt).back().title, "Skipped");
  // The other row is the leading one, which stays even with nothing placed. The duplicates row is
  // left out, since the only skip is a package.
  EXPECT_EQ(resultRows(others, std::nullopt).size(), 2u);
}

TEST_F(HandBackWords, ConfirmationHeadlinesAndCaption) {
  TidySummary summary;
  summary.mode = TidyMode::inPlace;
  summary.placed = 1200;
  summary.alreadyThere = 4;
  summary.skipped = {skip("a", TidySkipReason::helper)};
  TidyScan scan;
  addHandBackFiles(scan, "", 3, 1);
  scan.skipped = {skip("z", TidySkipReason::helper)};
  TidyPlan plan;
  plan.foldersAfter = 1;

  // Without a scan the total comes from the summary: 1,200 placed + 4 already there + 1 skipped =
  // 1,205.
  EXPECT_EQ(confirmation(summary, nullptr),
            (Confirmation{true, "Every move logged. All 1,205 files are accounted for."}));
  // With a scan the total is what was found, 3 files + 1 skipped = 4, whatever the summary adds up
  // to.
  EXPECT_EQ(confirmation(summary, &scan),
            (Confirmation{true, "Every move logged. All 4 files are accounted for."}));
  summary.mode = TidyMode::copy;
  EXPECT_EQ(confirmation(summary, nullptr).text,
            "Every file copied and checked. All 1,205 files are accounted for.");
  // Any failure replaces the accounting sentence and turns the flag false, even though a scan is
  // passed.
  summary.failed = {{"a", "x"}, {"b", "y"}};
  EXPECT_EQ(confirmation(summary, &scan),
            (Confirmation{false, "2 files couldn't be placed. They're where they were."}));

  EXPECT_EQ(handBackHeadline(summary, plan), "1,200 files are in 1 folders.");
  EXPECT_EQ(undoneHeadline(40), "40 files are back where they were.");
  EXPECT_EQ(receiptCaption(may3), "TIDIED · MAY 3, 2024");
}

TEST_F(HandBackWords, TheReceiptByteForByte) {
  TidyPlan plan;
  plan.source = "/media/me/CARD/DCIM";
  plan.target = "/home/me/Tidied";
  // A hex escape swallows every hex digit after it, so the character following one matters: "z",
  // "." and "P" end it, while a letter from a to f would be read as part of the byte.
  plan.moves = {
      handBackMove("100/a.jpg", "2024/a.jpg"), handBackMove("100/\xC3\xA9.jpg", "2024/e.jpg"),
      handBackMove("100/b.jpg", "2024/b.jpg"), handBackMove("100/e\xCC\x81z.jpg", "2024/z.jpg")};
  TidySummary summary;
  summary.placed = 2;
  summary.alreadyThere = 1;
  // Skips print in the order given here: "100/._a" would come first if they were sorted. Failures,
  // in contrast, are sorted.
  summary.skipped = {skip("100/c.jpg", TidySkipReason::duplicate, "100/a.jpg"),
                     skip("100/._a", TidySkipReason::helper)};
  // Decomposed "é" + "z" sorts after the composed "é" once both are composed.
  summary.failed = {{"100/e\xCC\x81z.jpg", "No room left"}, {"100/\xC3\xA9.jpg", "Busy"}};
  // The moves listed are the plan's four less the two that failed, matched by their source path.
  // By raw bytes "e" (0x65) would sort before 0xC3; composed, the two names first differ at "."
  // against "z", so "é.jpg" leads. The printed path keeps its decomposed bytes. The bytes E2 80 AF
  // are the narrow no-break space ICU puts before PM.
  EXPECT_EQ(receiptText(summary, plan, may3, "en_US"),
            "Vessik tidied /media/me/CARD/DCIM\n"
            "Into /home/me/Tidied\n"
            "5/3/2024, 6:15\xE2\x80\xAFPM\n"
            "\n"
            "Placed: 2  Already there: 1  Skipped: 2  Couldn't be placed: 2\n"
            "\n"
            "100/a.jpg  ->  2024/a.jpg\n"
            "100/b.jpg  ->  2024/b.jpg\n"
            "\n"
            "Skipped:\n"
            "100/c.jpg  (duplicate, same as 100/a.jpg)\n"
            "100/._a  (helper)\n"
            "\n"
            "Couldn't be placed:\n"
            "100/\xC3\xA9.jpg  (Busy)\n"
            "100/e\xCC\x81z.jpg  (No room left)");

  // Nothing skipped nor failed: the last move ends it; nothing at all: the empty line does.
  summary.skipped.clear();
  // With no failures all four moves are listed although placed is still 2: the list follows the
  // plan, not the count.
  summary.failed.clear();
  const std::string moves = receiptText(summary, plan, may3, "en_US");
  EXPECT_TRUE(moves.ends_with("\n100/e\xCC\x81z.jpg  ->  2024/z.jpg")) << moves;
  EXPECT_TRUE(
      receiptText(TidySummary{}, TidyPlan{}, may3, "en_US").ends_with("Couldn't be placed: 0\n"));
  // The date line follows the clock and the locale.
  EXPECT_NE(receiptText(summary, plan, Date{may3.secondsSince1970 + 60}, "en_US"), moves);
  EXPECT_NE(receiptText(summary, plan, may3, "de_DE").find("3.5.2024, 18:15"), std::string::npos);
  EXPECT_EQ(receiptFileName("CARD"), "Tidied CARD.txt");
  EXPECT_EQ(receiptFileName(""), "Tidied .txt");
}

TEST_F(HandBackWords, SplitSuggestionsReadTheFolderAsThePlanLeftIt) {
  TidyScan scan;
  addHandBackFiles(scan, "in", 350, 3);
  TidyPlan plan;
  plan.mode = TidyMode::inPlace;
  // Files 0 to 58 go to may and 59 to 349 to june, so 59 and 291 files, each over 3 days. The scan
  // still says "in", so the result proves that files are counted where their moves put them.
  for (int i = 0; i < 350; ++i)
    plan.moves.push_back(
        handBackMove("in/f" + std::to_string(i) + ".jpg",
                     (i < 59 ? "2024/may/f" : "2024/june/f") + std::to_string(i) + ".jpg"));
  // 59 files over 3 days stay off the list; the scan's own folder is gone after the plan.
  EXPECT_EQ(splitSuggestions(nullptr, plan, "UTC"), std::vector<SplittableFolder>{});
  EXPECT_EQ(splitSuggestions(&scan, plan, "UTC"),
            (std::vector<SplittableFolder>{{"2024/june", 291, 3}}));

  std::vector<SplittableFolder> six;
  // Counts fall from 600 to 595, so the block's four rows are both the first and the largest.
  for (int i = 0; i < 6; ++i) six.push_back({"2024/" + std::to_string(i), 600 - i, 3});
  const SplitBlock block = splitBlock(six);
  EXPECT_EQ(block.caption, "Could split further");
  EXPECT_EQ(block.rows, std::vector<SplittableFolder>(six.begin(), six.begin() + 4));
  EXPECT_EQ(block.button, "Refine another folder…");
  EXPECT_EQ(splitBlock({}), (SplitBlock{"Refine", {}, "Split a folder into subfolders…"}));
  EXPECT_EQ(splitRowDetail({"x", 1412, 9}), "1,412 files over 9 days");
}

TEST_F(HandBackWords, RefineFolderRowsIndentAndHint) {
  TidyScan scan;
  addHandBackFiles(scan, "", 2, 1);
  addHandBackFiles(scan, "2024", 300, 1);
  addHandBackFiles(scan, "2024/2024-05-May", 299, 2);
  addHandBackFiles(scan, "2024/2024-05-May/2024-05-14", 60, 3);
  const auto rows = refineFolderRows(scan, "UTC");
  // An ASSERT, since the lines below index up to rows[3] and must not run on a shorter list.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (RefineFolderRow{"", "(top)", std::nullopt, 2, 0}));
  // Counts are a folder's own files, without those below it: 300 here, not 659. The hint needs
  // many files or several days: 300 on one day and 60 over three get it, 299 over two do not.
  EXPECT_EQ(rows[1], (RefineFolderRow{"2024", "2024", "Could split: 1 days", 300, 0}));
  EXPECT_EQ(rows[2], (RefineFolderRow{"2024/2024-05-May", "2024-05-May", std::nullopt, 299, 14}));
  // The indent grows by 14 for each slash in the path: none gives 0, one 14, two 28. The title is
  // the last part of the path.
  EXPECT_EQ(rows[3], (RefineFolderRow{"2024/2024-05-May/2024-05-14", "2024-05-14",
                                      "Could split: 3 days", 60, 28}));
}

TEST_F(HandBackWords, RefineChoicesAndHeadline) {
  const auto without = refineChoices(false);
  ASSERT_EQ(without.size(), 6u);
  EXPECT_EQ(without[0], (RefineChoice{TidySplit::day, "Day", std::nullopt, true}));
  EXPECT_EQ(without[5], (RefineChoice{TidySplit::collections, "Sort's collections",
                                      "Sort this folder first", false}));
  // The flag says whether there are collections to split by. It changes only the last choice's
  // subtitle and availability, not its place in the list.
  EXPECT_EQ(refineChoices(true)[5].subtitle, "Only the ones you kept in Sort");
  EXPECT_TRUE(refineChoices(true)[5].available);

  struct Case {
    std::string folder;
    TidySplit split;
    int landings;
    std::string headline;
  };
  // The rows cover the singular at 1 folder, the plural, and the separate sentence at 0.
  // "2024/May" shows that just the last part of the path is named.
  for (const Case& c : std::vector<Case>{
           {"2024/May", TidySplit::day, 1, "Split May into 1 folder, one for each day."},
           {"May", TidySplit::type, 2, "Split May into 2 folders, photos and videos."},
           {"", TidySplit::dayPlace, 3,
            "Split  into 3 folders, one for each day, named for the place."},
           {"May", TidySplit::type, 0, "Nothing in May to split by photos and videos."},
           {"May", TidySplit::collections, 0, "Nothing in May to split by sort's collections."},
       })
    EXPECT_EQ(refineHeadline(c.folder, c.split, c.landings), c.headline) << c.headline;
}

TEST_F(HandBackWords, RefineFiguresCardsButtonsAndState) {
  // One value is carried through the sheet's whole life, so the order of the steps matters: each
  // state check relies on the fields set before it.
  TidyRefining r;
  EXPECT_EQ(refineSheetState(r), "reading");
  EXPECT_EQ(refineButtons(r), (RefineButtons{false, "Nothing to split", false, true}));
  TidyScan scan;
  addHandBackFiles(scan, "May", 10, 2);
  // The scan is copied into the shared value, so later changes to the local one would not reach r.
  // The same holds for the plan, which is why its skips are filled in before it is shared.
  r.scan = Shared<TidyScan>(std::make_shared<const TidyScan>(scan));
  EXPECT_EQ(refineSheetState(r), "picking");
  r.folder = "May";
  TidyPlan plan;
  for (int i = 0; i < 7; ++i)
    plan.moves.push_back(
        handBackMove("May/f" + std::to_string(i) + ".jpg",
                     "May/" + std::to_string(i % 2) + "/f" + std::to_string(i) + ".jpg"));
  plan.skipped = {skip("May/f9.jpg", TidySkipReason::helper)};
  r.plan = Shared<TidyPlan>(std::make_shared<const TidyPlan>(plan));
  EXPECT_EQ(refineSheetState(r), "choosing");

  const RefineFigures figures = refineFigures(r);
  // Ten files found, seven moved, two folders since i % 2 is 0 or 1, and two staying: 10 - 7 - 1
  // skipped = 2.
  EXPECT_EQ(figures, (RefineFigures{10, 7, 2, 2}));
  EXPECT_EQ(refineNowCard(figures), (std::vector<std::string>{"Now", "1 folder", "10 files"}));
  EXPECT_EQ(refineAfterCard(figures),
            (std::vector<std::string>{"After", "2 folders", "7 files, 2 stay at the top"}));
  EXPECT_EQ(stayLine(figures), "2 files with nothing to split them by stay here");
  EXPECT_EQ(refineAfterCard({7, 7, 1, 0})[2], "7 files");
  EXPECT_EQ(stayLine({7, 7, 1, 0}), std::nullopt);
  EXPECT_EQ(refineButtons(r), (RefineButtons{false, "Split 7 files into 2 folders", true, true}));

  r.working = true;
  EXPECT_EQ(refineSheetState(r), "applying");
  EXPECT_FALSE(refineButtons(r).splitEnabled);
  r.working = false;
  // Having a summary at all marks the split as done; an empty one is enough.
  r.done = TidySummary{};
  r.before = 12;
  EXPECT_EQ(refineSheetState(r), "applied");
  // After the split the count comes from before, 12, and not from the 10 files in the scan.
  EXPECT_EQ(refineFigures(r).before, 12);
  EXPECT_EQ(refineButtons(r), (RefineButtons{true, "Split 7 files into 2 folders", true, true}));
  // The same flag means applying without a summary and undoing with one.
  r.working = true;
  EXPECT_EQ(refineSheetState(r), "undoing");
  EXPECT_FALSE(refineButtons(r).undoEnabled);
  EXPECT_EQ(refineDoneLine(7, 2), "Split. 7 files moved into 2 folders.");
  EXPECT_EQ(refineInsideLine("Tidied"),
            "Moves happen inside Tidied only, with a log so you can undo.");
}

TEST_F(HandBackWords, CollectionsNoteCountsSharedFilesOfThePickedFolder) {
  FootageCollection trip;
  trip.name = "Lisbon";
  trip.paths = {"May/a.jpg", "May/b.jpg", "June/c.jpg"};
  FootageCollection other;
  other.name = "Other";
  other.paths = {"May/c.jpg", "June/c.jpg"};
  const std::string rewritten =
      "Your collections are rewritten to the new paths, so Sort still finds every file.";
  // One collection alone gets no note, although two of its files lie in May.
  EXPECT_EQ(collectionsNote({trip}, "May"), std::nullopt);
  // June/c.jpg is in both collections but outside the picked folder, so no shared files are
  // reported and the rewriting sentence stands alone.
  EXPECT_EQ(collectionsNote({trip, other}, "May"), rewritten);
  // Now a.jpg and b.jpg are in both, which makes the 2. Lisbon is named because trip comes first
  // in the list passed.
  other.paths.push_back("May/a.jpg");
  other.paths.push_back("May/b.jpg");
  EXPECT_EQ(
      collectionsNote({trip, other}, "May"),
      "2 files are in more than one collection. They go in the first one, Lisbon. " + rewritten);
}

}  // namespace
}  // namespace vessik::app
