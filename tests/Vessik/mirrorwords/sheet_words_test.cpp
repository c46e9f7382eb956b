// The mirror sheet's own rules over states made by hand: buttons by stage, the free line and the
// room gauge, column titles, folder rows and their button, clashes, arrows and the note.
#include "Vessik/mirrorwords/sheet_words.hpp"

#include <gtest/gtest.h>

using namespace vessik;
using namespace vessik::app;

// The first button is there in each case; the second may be missing. On the compared sheet the
// copy button needs both a ready line, which becomes its title, and room. If either is absent only
// Close is left.
TEST(SheetWords, ButtonsFollowTheStage) {
  struct Case {
    MirrorStage stage;
    // canCompare and hasRoom are handed to sheetButtons as answers already worked out, so the
    // table can pair them freely with a state that has no drives or plan.
    bool stopping, canCompare, hasRoom;
    std::optional<std::string> ready;
    // Compare stays visible when it can't be pressed, its third value following canCompare. A stop
    // already under way likewise keeps its button, turned off and retitled.
    SheetButtons buttons;
  } cases[] = {
      {MirrorStage::pick,
       false,
       true,
       true,
       {},
       {{"Close", SheetAction::close}, SheetButton{"Compare", SheetAction::compare, true}}},
      {MirrorStage::pick,
       false,
       false,
       true,
       {},
       {{"Close", SheetAction::close}, SheetButton{"Compare", SheetAction::compare, false}}},
      {MirrorStage::comparing,
       false,
       true,
       true,
       {},
       {{"Stop", SheetAction::stop}, SheetButton{"Keep working", SheetAction::close}}},
      {MirrorStage::copying,
       true,
       true,
       true,
       {},
       {{"Stopping\u2026", SheetAction::stop, false},
        SheetButton{"Keep working", SheetAction::close}}},
      {MirrorStage::compared,
       false,
       true,
       true,
       "Copy 3 to B",
       {{"Close", SheetAction::close}, SheetButton{"Copy 3 to B", SheetAction::copy}}},
      {MirrorStage::compared,
       false,
       true,
       false,
       "Copy 3 to B",
       {{"Close", SheetAction::close}, {}}},
      {MirrorStage::compared, false, true, true, {}, {{"Close", SheetAction::close}, {}}},
      {MirrorStage::done,
       false,
       true,
       true,
       {},
       {{"Compare again", SheetAction::compare}, SheetButton{"Done", SheetAction::close}}},
  };
  for (const Case& c : cases) {
    MirrorState state;
    state.stage = c.stage;
    state.stopping = c.stopping;
    EXPECT_EQ(sheetButtons(state, c.canCompare, c.ready, c.hasRoom), c.buttons)
        << stageName(c.stage);
  }
}

TEST(SheetWords, FreeLineAndGauge) {
  EXPECT_EQ(freeLine(1'200'000'000'000, 2'000'000'000'000), "1.2 TB free of 2.0 TB");
  EXPECT_EQ(freeLine(1'200'000'000'000, std::nullopt), "1.2 TB free");
  // The capacity alone says nothing about free space, so there is no line, whereas a missing
  // capacity only shortens it.
  EXPECT_EQ(freeLine(std::nullopt, 2'000), std::nullopt);
  struct Case {
    std::optional<std::int64_t> free, total;
    // The used share, 1 - free / total: 5 free of 100 gives 0.95. A missing number or a capacity
    // of zero or less gives no gauge, which also keeps the division away from zero.
    std::optional<double> fraction;
    // The warning is on at 0.95 and still off at 0.9. It is checked only where there is a
    // fraction.
    bool warns;
  } cases[] = {
      {5, 100, 0.95, true},
      {10, 100, 0.9, false},
      {100, 100, 0.0, false},
      {5, 0, {}, false},
      {5, -1, {}, false},
      {std::nullopt, 100, {}, false},
      {5, std::nullopt, {}, false},
      {200, 100, -1.0, false},  // free larger than the capacity: drawn empty, no crash
  };
  for (const Case& c : cases) {
    const auto fraction = gaugeFraction(c.free, c.total);
    // The fraction is read through the optional below, so a mismatch has to end the test first.
    ASSERT_EQ(fraction.has_value(), c.fraction.has_value());
    if (fraction) {
      EXPECT_DOUBLE_EQ(*fraction, *c.fraction);
      EXPECT_EQ(gaugeWarns(*fraction), c.warns);
    }
  }
}

// Before the mirror is done both columns tell what is missing. Afterwards only a side that
// received files changes its title; with toFirst the second drive still lacks its files and says
// so.
TEST(SheetWords, ColumnTitleSaysWhichSidesReceived) {
  struct Case {
    MirrorStage stage;
    MirrorDirection direction;
    std::string first, second;
  } cases[] = {
      {MirrorStage::compared, MirrorDirection::both, "MISSING HERE", "MISSING HERE"},
      {MirrorStage::done, MirrorDirection::both, "COPIED HERE", "COPIED HERE"},
      {MirrorStage::done, MirrorDirection::toFirst, "COPIED HERE", "MISSING HERE"},
      {MirrorStage::done, MirrorDirection::toSecond, "MISSING HERE", "COPIED HERE"},
  };
  for (const Case& c : cases) {
    MirrorState state;
    state.stage = c.stage;
    state.direction = c.direction;
    EXPECT_EQ(columnTitle(state, 1), c.first);
    EXPECT_EQ(columnTitle(state, 2), c.second);
  }
}

TEST(SheetWords, FolderRowsShowFiveUntilTheListIsOpened) {
  // The arguments are the number of folders, the side whose list is open, if any, and the side
  // being drawn. Five folders fit without a button.
  EXPECT_EQ(folderRows(5, std::nullopt, 1), (FolderRows{5, std::nullopt}));
  EXPECT_EQ(folderRows(6, std::nullopt, 1), (FolderRows{5, "Show all 6 folders"}));
  EXPECT_EQ(folderRows(6, 1, 1), (FolderRows{6, "Show fewer"}));
  // The open list belongs to side 2, so side 1 stays at five rows. The button's number has no
  // digit grouping.
  EXPECT_EQ(folderRows(20'000, 2, 1), (FolderRows{5, "Show all 20000 folders"}));
  // One side's list open closes the other's.
  EXPECT_EQ(pressFolderButton(std::nullopt, 1), 1);
  EXPECT_EQ(pressFolderButton(1, 2), 2);
  EXPECT_EQ(pressFolderButton(2, 2), std::nullopt);
  // An empty folder path means files at the drive's root, which would otherwise make a row with no
  // name.
  EXPECT_EQ(folderName(""), "/");
  EXPECT_EQ(folderName("2024/June"), "2024/June");
}

TEST(SheetWords, ClashesArrowsAndTheNote) {
  EXPECT_EQ(clashLine(0), std::nullopt);
  // The verb changes with the noun: "1 file shares", "2 files share".
  EXPECT_EQ(clashLine(1), "1 file shares a name with a different file here; both are kept.");
  EXPECT_EQ(clashLine(2), "2 files share a name with a different file here; both are kept.");
  EXPECT_TRUE(arrowIsGold(1));
  EXPECT_FALSE(arrowIsGold(0));
  // The flag picks the side the arrow points to. Zero files still get a label, though the arrow
  // isn't gold then.
  EXPECT_EQ(arrowLabel(1234, true), "1234 files to the right");
  EXPECT_EQ(arrowLabel(0, false), "0 files to the left");
  EXPECT_EQ(noteSignature(agent::AdviceSource::model), "Suggested by Vessik");
  EXPECT_EQ(noteSignature(agent::AdviceSource::rules), "Suggested by rules");
  EXPECT_EQ(noteWorker(agent::AdviceSource::model), "agent");
  EXPECT_EQ(noteWorker(agent::AdviceSource::rules), "code");
}

TEST(SheetWords, ReadingAndCopyingLines) {
  // Only the file counts, 12 of 40, matter to this line; the byte counts are zero.
  const MirrorProgress reading{"Alpha", 0, 0, 12, 40};
  // The flag tells whether files were read whole. When they were only sampled, the line must also
  // explain what counts as a match.
  EXPECT_EQ(readCountLine(reading, true), "12 of 40 files read whole.");
  EXPECT_EQ(readCountLine(reading, false),
            "12 of 40 files sampled. A file matches when the other drive has the same name and "
            "size, or the same size, start and end.");
  EXPECT_EQ(copyingHeading(std::nullopt), "Copying");
  EXPECT_EQ(copyingHeading("FX3"),
            "Paused while FX3 is carried to the same drive. I'll pick up after.");
  const WriterWait writer{"Beta", "vessik-engine (process 4242)"};
  EXPECT_EQ(copyingHeading(std::nullopt, writer),
            "Waiting for vessik-engine (process 4242) to finish writing to Beta. I'll go on as "
            "soon as it's done.");
  // When both waits are set the card wins, and the other writer isn't mentioned.
  EXPECT_EQ(copyingHeading("FX3", writer),
            "Paused while FX3 is carried to the same drive. I'll pick up after.");
  EXPECT_EQ(copyingBytesLine({1'500'000, 3'000'000}),
            "1.5 MB of 3.0 MB, each read back and checked");
}
