/*
 * These cases pin down the rules that turn a run's stage and a few facts into what a four-column
 * desk shows: the current step, folded columns, column widths, who speaks, and short status texts.
 * The functions are called with plain values and checked on their return value, so no case depends
 * on another or on an order of calls. Most rules with several inputs are laid out as tables that a
 * loop walks. Folding and width share one rule, so the width cases ask the fold function which
 * columns must keep a minimum.
 */
#include "Vessik/runwords/desk_stage.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

using namespace vessik;
using namespace vessik::app;

namespace {

const MediaNouns clips{"clip", "clips"};

// The start value 0.0 makes the addition run in double. A plain 0 would make the running total an
// int and cut the fraction off after each column.
double sum(const std::array<double, 4>& widths) {
  return std::accumulate(widths.begin(), widths.end(), 0.0);
}

TEST(DeskStage, StepsAndFoldsFollowTheStage) {
  // stage, step, folded columns without a peek
  struct Case {
    Stage stage;
    int step;
    std::array<bool, 4> folded;
  };
  // A column is folded when its index lies above 0 and below the step. Carry has step 2, so only
  // column 1 folds; done has step 3, so columns 1 and 2 fold and column 3 stays open.
  const Case cases[] = {
      {Stage::idle, 0, {false, false, false, false}},
      {Stage::checkIn, 0, {false, false, false, false}},
      {Stage::plan, 1, {false, false, false, false}},
      {Stage::blocked, 1, {false, false, false, false}},
      {Stage::carry, 2, {false, true, false, false}},
      {Stage::recount, 2, {false, true, false, false}},
      {Stage::done, 3, {false, true, true, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(deskStep(c.stage), c.step);
    for (int index = 0; index < 4; ++index) {
      EXPECT_EQ(isFolded(c.stage, index, std::nullopt), c.folded[index])
          << static_cast<int>(c.stage) << " " << index;
      // A fold control exactly where a column can fold; the check-in column never does.
      EXPECT_EQ(deskFold(c.stage, index, std::nullopt).has_value(), c.folded[index]);
    }
  }
}

TEST(DeskStage, PeekOpensOneDoneColumnAndTogglesBack) {
  // The last argument is the index of the peeked column. It opens that column alone: with a peek
  // at 2, column 2 is open while column 1 stays folded.
  EXPECT_FALSE(isFolded(Stage::done, 2, 2));
  EXPECT_TRUE(isFolded(Stage::done, 1, 2));
  // The flag in DeskFold tells whether the foldable column is open now: true for the peeked column
  // 2, false for column 1, which is still folded.
  EXPECT_EQ(deskFold(Stage::done, 2, 2), DeskFold{true});
  EXPECT_EQ(deskFold(Stage::done, 1, 2), DeskFold{false});
  // Choosing a column sets the peek to it, choosing the same one again clears it, and choosing
  // another moves it from 1 to 2 without passing through empty.
  EXPECT_EQ(toggledPeek(std::nullopt, 2), 2);
  EXPECT_EQ(toggledPeek(2, 2), std::nullopt);
  EXPECT_EQ(toggledPeek(1, 2), 2);
  // A peek at a column that is not done changes nothing.
  EXPECT_FALSE(isFolded(Stage::plan, 0, std::nullopt));
  // Plan is step 1, so column 3 still lies ahead and gets no fold control even when the peek names
  // it.
  EXPECT_EQ(deskFold(Stage::plan, 3, 3), std::nullopt);
}

TEST(DeskStage, ColumnWidthsOfTheCarry) {
  // Of the 1000, 42 goes to the gaps and 200 to the first column. The other three share the
  // remaining 758 by weight.
  const auto w = columnWidths(1000, Stage::carry, std::nullopt);
  EXPECT_DOUBLE_EQ(w[0], 200);
  // The folded Plan column keeps its minimum, taken from the live Carry column.
  EXPECT_DOUBLE_EQ(w[1], 150);
  // The weights add up to 6.35. Column 1 would get 758 * 1.0 / 6.35 = 119.4, which is 30.6 short
  // of its minimum of 150. Column 2 starts with 758 * 3.9 / 6.35 = 465.5 and pays that shortfall,
  // ending at 434.9. Column 3 keeps its own share of 173.1.
  EXPECT_NEAR(w[2], 758 * 3.9 / 6.35 - (150 - 758 * 1.0 / 6.35), 1e-9);
  EXPECT_NEAR(w[2], 434.9, 0.05);
  EXPECT_NEAR(w[3], 173.1, 0.05);
  EXPECT_NEAR(sum(w) + 42, 1000, 1e-9);
}

TEST(DeskStage, ColumnWidthsFillTheWidth) {
  const std::optional<int> none;
  const std::pair<Stage, std::optional<int>> cases[] = {
      {Stage::idle, none},  {Stage::checkIn, none}, {Stage::plan, none}, {Stage::blocked, none},
      {Stage::carry, none}, {Stage::recount, 1},    {Stage::done, none}, {Stage::done, 2},
      {Stage::done, 1},     {Stage::carry, 3},
  };
  for (double width : {300.0, 800.0, 1000.0, 1280.0, 2560.0}) {
    for (const auto& [stage, peek] : cases) {
      const auto w = columnWidths(width, stage, peek);
      // Widths plus gaps must use up the whole width at each size, whichever columns are folded;
      // the tolerance only absorbs rounding.
      EXPECT_NEAR(sum(w) + 42, width, 1e-9) << width << " " << static_cast<int>(stage);
      for (int index = 1; index <= 3; ++index) {
        if (isFolded(stage, index, peek)) {
          // The minimum of 150 gives way on a narrow desk. Once the space after the gaps and the
          // first column drops below 600, a quarter of it is the smaller number and becomes the
          // bound.
          EXPECT_GE(w[index] + 1e-9, std::min(150.0, (width - 42 - w[0]) / 4));
        }
      }
    }
  }
  // Done, peeking at Carry: its weight is 2.6, Plan stays folded.
  const auto done = columnWidths(1280, Stage::done, 2);
  EXPECT_GT(done[2], done[1]);
  EXPECT_DOUBLE_EQ(done[1], 150);
}

TEST(DeskStage, ColumnWidthsBelowTheGapsAreZero) {
  // 41.9 lies just under the 42 taken by the gaps. NaN compares false with any number, so a check
  // for "too small" alone would let it through, and infinity would pass as large enough; both must
  // end in zeros.
  for (double width : {41.9, 0.0, -10.0, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity()}) {
    const auto w = columnWidths(width, Stage::carry, std::nullopt);
    for (double v : w) EXPECT_EQ(v, 0) << width;
  }
}

TEST(DeskStage, WhoTalksOnTheDesk) {
  BubbleFacts quiet;
  BubbleFacts tip;
  tip.tip = true;
  // Copied from tip, so the tip is still there and only hidden. That pair is what brings up the
  // ask button during a carry.
  BubbleFacts hidden = tip;
  hidden.tipsHidden = true;
  BubbleFacts asked;
  asked.asked = true;
  BubbleFacts flagged;
  flagged.rulesTip = true;
  flagged.escalationLine = true;
  // Differs from flagged only in lacking the escalation line. At done, flagged opens the bubble
  // and this one doesn't, so the line decides there, not the rules tip.
  BubbleFacts flagOnly;
  flagOnly.rulesTip = true;
  struct Case {
    Stage stage;
    BubbleFacts facts;
    bool bubble;
    bool askButton;
  };
  // The stage comes first: in check-in, plan and blocked these facts show nothing. A plain tip
  // speaks during carry and recount but not at done, where a question or an escalation line is
  // needed. A hidden tip gives the ask button during carry but not when idle.
  const Case cases[] = {
      {Stage::checkIn, asked, false, false},  {Stage::plan, flagged, false, false},
      {Stage::blocked, tip, false, false},    {Stage::idle, hidden, false, false},
      {Stage::carry, tip, true, false},       {Stage::recount, tip, true, false},
      {Stage::carry, hidden, false, true},    {Stage::carry, quiet, false, false},
      {Stage::done, tip, false, false},       {Stage::done, asked, true, false},
      {Stage::done, flagged, true, false},    {Stage::done, flagOnly, false, false},
      {Stage::carry, flagOnly, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bubbleShows(c.stage, c.facts), c.bubble) << static_cast<int>(c.stage);
    EXPECT_EQ(askButtonShows(c.stage, c.facts), c.askButton) << static_cast<int>(c.stage);
  }
}

TEST(DeskStage, EndedClearAndCarryingLive) {
  // Both halves are needed: the stage must be done and the verdict clear. A clear verdict during
  // the recount doesn't count yet, and a missing verdict counts as not clear.
  EXPECT_TRUE(endedClear(Stage::done, RunVerdict::clearCard(2)));
  EXPECT_FALSE(endedClear(Stage::recount, RunVerdict::clearCard(2)));
  EXPECT_FALSE(endedClear(Stage::done, RunVerdict::partial(1, 2)));
  EXPECT_FALSE(endedClear(Stage::done, std::nullopt));
  // Starting from the one true case, each line below changes a single argument, and each change
  // alone is enough to turn the answer false.
  EXPECT_TRUE(carryingLive(Stage::carry, false, std::nullopt));
  EXPECT_FALSE(carryingLive(Stage::carry, true, std::nullopt));
  EXPECT_FALSE(carryingLive(Stage::carry, false, 2));
  EXPECT_FALSE(carryingLive(Stage::recount, false, std::nullopt));
}

TEST(DeskStage, NotesLineShowsForSomeoneElsesJob) {
  const std::optional<std::string> line = "Notes: 3 of 10 files";
  const std::optional<std::string> none;
  const std::optional<std::string> a = "A";
  const std::optional<std::string> b = "B";
  // With a line to show, the answer is whether the two ids differ. One missing id differs from a
  // present one, while two missing ids are equal and show nothing.
  EXPECT_TRUE(showsNotesLine(line, a, none));  // an earlier run's copies
  EXPECT_TRUE(showsNotesLine(line, none, a));
  EXPECT_TRUE(showsNotesLine(line, a, b));
  EXPECT_FALSE(showsNotesLine(line, a, a));  // this run's own job: its column says so
  EXPECT_FALSE(showsNotesLine(line, none, none));
  EXPECT_FALSE(showsNotesLine(none, a, b));
}

TEST(DeskStage, PhoneScreens) {
  // The flags are tried from left to right and the first true one wins, so trust hides a lock, a
  // lock hides done, and the grid is left when none is set.
  EXPECT_EQ(phoneScreen(true, true, true), PhoneScreen::trust);
  EXPECT_EQ(phoneScreen(false, true, true), PhoneScreen::locked);
  EXPECT_EQ(phoneScreen(false, false, true), PhoneScreen::done);
  EXPECT_EQ(phoneScreen(false, false, false), PhoneScreen::grid);
  EXPECT_EQ(phoneScreenName(PhoneScreen::locked), "locked");
}

TEST(DeskStage, CardDetails) {
  const SizeAndCount report{1'500'000'000, 40};
  const SizeAndCount summary{2'000'000, 3};
  // The report wins over the summary, and the summary over the bare count of 9. Sizes use decimal
  // units: 1,500,000,000 bytes make 1.5 GB. A bare count brings no size with it.
  EXPECT_EQ(cardDetails(report, summary, 9, clips), "1.5 GB · 40 clips · read-only");
  EXPECT_EQ(cardDetails(std::nullopt, summary, 9, clips), "2.0 MB · 3 clips · read-only");
  EXPECT_EQ(cardDetails(std::nullopt, std::nullopt, 1, clips), "1 clip · read-only");
  EXPECT_EQ(cardDetails(std::nullopt, std::nullopt, std::nullopt, clips), "read-only");
}

TEST(DeskStage, ShelfDetails) {
  struct Case {
    Stage stage;
    bool result;
    bool next;
    std::optional<int> newCount;
    std::optional<std::string> volumeName;
    const char* detail;
  };
  // The rows go down an order of preference: a result, then being next during a carry, then the
  // count of new files, the volume name, and last the fallback "Sony". Zero new files still counts
  // as an answer, "Nothing new", while a missing count moves on to the name.
  const Case cases[] = {
      {Stage::carry, true, true, 3, "CARD", "Done"},
      {Stage::carry, false, true, 3, "CARD", "Next"},
      {Stage::done, false, true, 3, "CARD", "3 new"},
      {Stage::plan, false, false, 0, "CARD", "Nothing new"},
      {Stage::plan, false, false, std::nullopt, "CARD", "CARD"},
      {Stage::plan, false, false, std::nullopt, std::nullopt, "Sony"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shelfDetail(c.stage, c.result, c.next, c.newCount, c.volumeName, "Sony"), c.detail);
}

TEST(DeskStage, CopyLinesAfterTheRun) {
  const std::map<int, int> checked{{1, 12}};
  EXPECT_EQ(copyLine(1, checked, nullptr, 40),
            (CopyLine{"arrow.right.circle", CopyLine::Tone::dim, "12 / 40 checked"}));
  // Copy 2 has no entry in the map and no total is given, so both read as 0.
  EXPECT_EQ(copyLine(2, checked, nullptr, std::nullopt).text, "0 / 0 checked");
  RunSummary summary;
  summary.media = 12;
  summary.verifiedCopies = {1};
  summary.waitingCopies = {2};
  // Once there is a summary, its media count replaces the total of 40 passed in, so the line reads
  // 12 / 12.
  EXPECT_EQ(copyLine(1, checked, &summary, 40),
            (CopyLine{"checkmark.circle.fill", CopyLine::Tone::ok, "12 / 12 checked"}));
  EXPECT_EQ(copyLine(2, checked, &summary, 40),
            (CopyLine{"clock", CopyLine::Tone::warn, "Waiting for the drive"}));
  // Copy 3 is in neither list of the summary, which counts as not finished.
  EXPECT_EQ(copyLine(3, checked, &summary, 40),
            (CopyLine{"xmark.circle.fill", CopyLine::Tone::bad, "Not finished"}));
}

TEST(DeskStage, StopMessageNamesACopyThatHoldsTheFiles) {
  const std::vector<Destination> two{{1, "Blue", "/media/blue"}, {2, "Red", "/media/red"}};
  const std::string tail =
      " Carry again later and they count as already safe. The card isn't safe to format yet.";
  struct Case {
    std::map<int, int> checked;
    std::vector<Destination> destinations;
    std::string first;
  };
  // The lowest count among the copies is the one reported, since only that many files are on each
  // of them. With 12 and 9 it says 9 and names Blue, the first copy holding at least 9. A count of
  // 0 or an empty map gives "Nothing", and copy 7 matches no destination, so it becomes "your
  // copy".
  const Case cases[] = {
      {{{1, 12}, {2, 9}}, two, "The 9 clips checked so far stay on Blue."},
      // Copy 1 still waits for its drive: the 9 are on copy 2, not on copy 1.
      {{{1, 0}, {2, 9}}, two, "Nothing has been checked yet."},
      {{{2, 9}}, two, "The 9 clips checked so far stay on Red."},
      {{{1, 1}}, {}, "The 1 clip checked so far stay on your copy."},
      {{}, two, "Nothing has been checked yet."},
      {{{7, 4}}, two, "The 4 clips checked so far stay on your copy."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(stopMessage(c.checked, c.destinations, clips), c.first + tail);
  // Copy 1 holds 0, fewer than the 9 asked for, so it is passed over and copy 2 gives the name.
  EXPECT_EQ(copyHolding(9, {{1, 0}, {2, 9}}, two), "Red");
}

}  // namespace
