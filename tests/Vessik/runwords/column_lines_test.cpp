/*
 * Builds run states in memory, changes a fact or two at a time and compares the texts and tiles
 * that the columns show for them. Within a test the facts pile up: a later step usually keeps what
 * earlier ones set, so the expectations also pin which fact wins when several hold, and reordering
 * the steps changes what they prove. Functions that need more than the run take a RunView, which
 * is made once and must show later changes to the same state. Free space comes from a fake
 * inspector, so no real drive is read.
 */
#include "Vessik/runwords/column_lines.hpp"

#include <gtest/gtest.h>

#include "Vessik/runwords/copy_tiles.hpp"
#include "run_fixtures.hpp"

using namespace vessik;
using namespace vessik::app;
using namespace vessik::app::test;

namespace {

using Phase = ColumnPhase;
using Tone = TileState::Tone;

TEST(ColumnLines, PhasesFollowTheStage) {
  // Columns before the current one are done and those after it are idle. A blocked run keeps the
  // second column live, as in the plan, because it stopped before copying; the recount still
  // belongs to the third.
  const std::pair<Stage, std::array<Phase, 4>> cases[] = {
      {Stage::idle, {Phase::live, Phase::idle, Phase::idle, Phase::idle}},
      {Stage::plan, {Phase::done, Phase::live, Phase::idle, Phase::idle}},
      {Stage::blocked, {Phase::done, Phase::live, Phase::idle, Phase::idle}},
      {Stage::recount, {Phase::done, Phase::done, Phase::live, Phase::idle}},
      {Stage::done, {Phase::done, Phase::done, Phase::done, Phase::live}},
  };
  for (const auto& [stage, phases] : cases) {
    RunState state;
    state.stage = stage;
    for (int step = 0; step < 4; ++step)
      EXPECT_EQ(columnPhase(state, step), phases[static_cast<std::size_t>(step)]) << step;
  }
}

TEST(ColumnLines, CheckInStatus) {
  RunState state = planState();
  EXPECT_EQ(checkInStatus(state), "Looking at the card.");
  state.camera = CardCamera{};
  state.camera->preset.make = "GoPro";
  EXPECT_EQ(checkInStatus(state), "A GoPro. Looking.");
  // A count of one must read "1 file", not "1 files".
  state.snapshot = CardSnapshotEvent{1, ""};
  EXPECT_EQ(checkInStatus(state), "A GoPro. 1 file");
  // The clip count replaces the snapshot's file count, and it is the second value, 7, not the 9
  // before it.
  state.inventory = InventoryEvent{9, 7, 2, 0, 0};
  EXPECT_EQ(checkInStatus(state), "A GoPro. 7 clips");
  // With a report in place the count leaves this line and just the camera is named.
  state.report = reportOf(7, 7);
  EXPECT_EQ(checkInStatus(state), "A GoPro.");
  state.stage = Stage::done;
  state.ejected = true;
  state.cameraName = "Hero";
  EXPECT_EQ(checkInStatus(state), "Hero is out.");
  EXPECT_EQ(phoneCheckInStatus(state), "Unplugged.");
  // The ejected flag is still set, yet the phone no longer says it is unplugged: that line also
  // needs the done stage.
  state.stage = Stage::plan;
  state.report->media = 0;
  EXPECT_EQ(phoneCheckInStatus(state), "Nothing found yet.");
  // Waiting for Trust wins over the empty count, which still holds here.
  state.phoneNeedsTrust = true;
  EXPECT_EQ(phoneCheckInStatus(state), "Waiting for Trust.");
}

TEST(ColumnLines, FactLines) {
  RunState state = planState();
  state.camera = CardCamera{};
  state.camera->model = "HERO9 Black";
  // The card's own camera is counted too: one other camera makes "Clips from 2 cameras".
  state.camera->others = {FolderCamera{}};
  state.report = reportOf(4, 4);
  // Sizes use decimal units, so 2,000,000 bytes read as 2.0 MB.
  state.report->bytes = 2'000'000;
  state.inventory = InventoryEvent{5, 4, 1, 0, 0};
  EXPECT_EQ(cameraLines(state), (std::vector<std::pair<std::string, std::string>>{
                                    {"camera", state.camera->displayName()},
                                    {"camera.on.rectangle", "Clips from 2 cameras"},
                                    {"film", "4 clips \u00b7 2.0 MB"},
                                    {"tray", "1 preview stays on card"}}));
  state.phoneName = "Ana's iPhone";
  // The two counts are set together so that they add up to the report's 4 items: 2 safe and 2 new.
  state.report->alreadySafe = 2;
  state.report->wouldCopy = 2;
  RunView view{state};
  EXPECT_EQ(phoneCameraLines(view), (std::vector<std::pair<std::string, std::string>>{
                                        {"iphone", "Ana's iPhone"},
                                        {"photo.on.rectangle", "4 on this iPhone"},
                                        {"checkmark.seal", "2 new \u00b7 2 safe"}}));
}

TEST(ColumnLines, PlanColumn) {
  RunState state = planState();
  RunView view{state};
  EXPECT_EQ(planStatus(view), "Reading the card.");
  EXPECT_EQ(newCountLabel(state), "Reading");
  EXPECT_EQ(planFootnote(state), std::nullopt);
  // Ten items with none to copy: the label turns to "Nothing new" and the footnote counts all ten
  // as already safe.
  state.report = reportOf(10, 0);
  state.report->bytes = 3'000'000;
  state.report->helpersSkipped = 2;
  EXPECT_EQ(newCountLabel(state), "Nothing new");
  EXPECT_EQ(planFootnote(state),
            std::make_pair(std::string("3.0 MB"),
                           std::string("10 already safe \u00b7 2 helper files stay")));
  EXPECT_EQ(planStatus(view), "Ready when you are.");
  state.nameQuestion = "Hero";
  EXPECT_EQ(planStatus(view), "One question first.");
  // The name question is still open, so the clock conflict makes it two and the wording changes
  // from "One question" to a number.
  state.report->clockConflict = ClockConflict{{"a"}, Date{}, std::nullopt, std::nullopt};
  EXPECT_EQ(planStatus(view), "2 questions first.");
  // Both questions are still open, but a blocked run asks nothing, so the stage has to be looked
  // at before the questions.
  state.stage = Stage::blocked;
  EXPECT_EQ(planStatus(view), "Stopped before copying.");
  state.stage = Stage::carry;
  EXPECT_EQ(planStatus(view), "One copy.");
}

TEST(ColumnLines, WhereAndLayout) {
  RunState state = planState({"Red", "Blue"});
  RunView view{state};
  EXPECT_EQ(whereLine(view),
            std::make_pair(std::string("Red and Blue"), std::string("2 copies, each checked")));
  // Copy 2 is reported as not plugged in, and that replaces the reassuring copy count while the
  // drive names stay.
  state.preflight = preflightOf(state, {2});
  EXPECT_EQ(whereLine(view),
            std::make_pair(std::string("Red and Blue"), std::string("Blue isn't plugged in")));
  // Assigning a new state drops the preflight and the second drive. The view made above reads the
  // same object, so it follows. It also keeps a pointer to the inspector, which therefore has to
  // live as long as the view is used.
  state = planState();
  FakeInspector inspector;
  inspector.free = {{"/media/red", 5'000'000'000}};
  view.inspector = &inspector;
  EXPECT_EQ(whereLine(view),
            std::make_pair(std::string("Red"), std::string("1 copy \u00b7 5.0 GB free")));
  state.targets.clear();
  EXPECT_EQ(whereLine(view), std::make_pair(std::string("Pick a drive"), std::string()));

  state.layout = FolderLayout::dayTag;
  // A tag of spaces counts as no tag.
  state.shootTag = "  ";
  EXPECT_EQ(layoutLabel(view).first, "By day + tag (no tag yet)");
  state.shootTag = "Wedding";
  EXPECT_EQ(layoutLabel(view).first, "By day + tag");
}

TEST(ColumnLines, CarryStatus) {
  RunState state = planState();
  EXPECT_EQ(carryStatus(state), "Waiting for the plan.");
  state.stage = Stage::carry;
  EXPECT_EQ(carryStatus(state), "Carrying.");
  // The speed 83.6 rounds to 84, and 150 seconds, or 2.5 minutes, reads as 3 min.
  state.progress = ProgressEvent{0, 0, 83.6, 150};
  EXPECT_EQ(carryStatus(state), "84 MB/s checked \u00b7 3 min left");
  // The progress is still set, so the pause has to win over the speed line.
  state.paused = true;
  EXPECT_EQ(carryStatus(state), "Paused.");
  state.paused = false;
  // A run or a catch-up waiting for another writer says so, as its bubble does.
  state.writerWait = WriterWait{"T9", "the mirror"};
  EXPECT_EQ(carryStatus(state), "Waiting for the mirror to finish writing to T9.");
  // The wait outranks the catch-up; the catch-up line appears once the wait is cleared.
  state.catchingUp = 2;
  EXPECT_EQ(carryStatus(state), "Waiting for the mirror to finish writing to T9.");
  state.writerWait.reset();
  EXPECT_EQ(carryStatus(state), "Catching up a copy.");
  // Another run of the card, whichever stage this run is in.
  state.stage = Stage::recount;
  // The third value, the card's name, changes the sentence from writing to a drive to copying a
  // card.
  state.writerWait = WriterWait{"media", "vessik-engine (process 4242)", "My card"};
  EXPECT_EQ(carryStatus(state),
            "Waiting for vessik-engine (process 4242) to finish copying My card.");
  state.writerWait.reset();
  state.stage = Stage::done;
  EXPECT_EQ(carryStatus(state), "Checked.");
  state.summary = RunSummary{};
  state.summary->verifiedCopies = {1, 2};
  EXPECT_EQ(carryStatus(state), "Checked on 2 drives.");
}

TEST(CopyTiles, BeforeAndDuringTheCarry) {
  RunState state = planState({"Red", "Blue"});
  // Puts copy 1 outside the removable root given below, while copy 2 stays under it.
  state.targets[0].url = "/home/me/Videos/Vessik";
  FakeInspector inspector;
  inspector.free = {{"/media/blue", 2'000'000'000}};
  RunView view{state};
  view.inspector = &inspector;
  view.removableRoots = {"/media"};
  EXPECT_EQ(copyTile(view, 3), std::nullopt);
  // Outside the removable roots a copy is always there; under them, only when mounted.
  EXPECT_EQ(copyTile(view, 1), (TileState{"Red", "Copy 1", Tone::ready, 0, "Ready", "", false}));
  EXPECT_EQ(copyTile(view, 2)->meta, "Copy 2 \u00b7 2.0 GB free");

  state.stage = Stage::carry;
  state.report = reportOf(40, 40);
  // A catch-up measures against its own total: copy 2 has 10 of 40 checked, which gives 0.25,
  // while copy 1 at 40 of 40 shows as finished.
  state.catchingUp = 2;
  state.catchTotal = 40;
  state.checked = {{1, 40}, {2, 10}};
  EXPECT_EQ(copyTile(view, 2),
            (TileState{"Blue", "Copy 2 \u00b7 2.0 GB free", Tone::live, 0.25,
                       "Copying missing files, checked against the card", "10 / 40", false}));
  EXPECT_EQ(copyTile(view, 1)->note, "Checked");
  EXPECT_EQ(copyTile(view, 1)->tone, Tone::ok);
  EXPECT_EQ(copyTile(view, 1)->progress, 1.0);

  state.catchingUp.reset();
  // Failures and retries are kept by copy number. With both set for copy 2 the failure wins, and
  // the note drops the folders from the path.
  state.failed[2] = "DCIM/100/GX01.MP4";
  state.retries[2] = RetryEvent{2, "DCIM/100/GX02.MP4", 1};
  EXPECT_EQ(copyTile(view, 2)->note, "GX01.MP4 failed");
  EXPECT_EQ(copyTile(view, 2)->tone, Tone::bad);
  state.failed.clear();
  EXPECT_EQ(copyTile(view, 2)->note, "GX02.MP4 retry 1 of 3");
  // The lock hides the retry note, and the 10 is the checked count of copy 2.
  state.phoneLocked = true;
  EXPECT_EQ(copyTile(view, 2)->note, "Paused at 10");
  // The phone is still locked, but the pause belongs to the carry, so the retry note returns.
  state.stage = Stage::recount;
  EXPECT_EQ(copyTile(view, 2)->note, "GX02.MP4 retry 1 of 3");
  // With no retry left the recount shows the copy as full, although its checked count is still 10.
  state.retries.clear();
  EXPECT_EQ(copyTile(view, 2)->tone, Tone::ok);
  EXPECT_EQ(copyTile(view, 2)->progress, 1.0);
}

TEST(CopyTiles, AfterTheRun) {
  RunState state = planState({"Red", "Blue", "Green"});
  state.stage = Stage::done;
  RunView view{state};
  // Without a summary, a finished run has nothing to say about its copies, so the tile falls back
  // to "Ready".
  EXPECT_EQ(copyTile(view, 1)->note, "Ready");
  RunSummary summary;
  summary.media = 7;
  summary.verifiedCopies = {1};
  summary.waitingCopies = {2};
  // Copy 1 is verified and copy 2 is waiting. Copy 3 is in neither list, so its tile warns that it
  // was not counted instead of passing it as checked.
  state.summary = summary;
  EXPECT_EQ(copyTile(view, 1),
            (TileState{"Red", "Copy 1", Tone::ok, 1, "Checked 7", "7 / 7", false}));
  EXPECT_EQ(copyTile(view, 2),
            (TileState{"Blue", "Copy 2", Tone::warn, 0, "Waiting for this drive", "", true}));
  EXPECT_EQ(copyTile(view, 3),
            (TileState{"Green", "Copy 3", Tone::warn, 1, "Not counted", "", false}));
}

}  // namespace
