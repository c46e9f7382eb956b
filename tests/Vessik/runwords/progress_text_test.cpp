/*
 * Checks the one line of progress shown while a run works, and the kind that goes with it.
 * progressText looks at the stage, then at what the run has recorded so far, and the first
 * condition that applies decides the line. Tests therefore leave older facts in the state while
 * adding newer ones, to show which wins. The last tests cover waiting for another writer, where
 * writerWaitOf turns a lock's path and holder into the words shown.
 */
#include "Vessik/runwords/progress_text.hpp"

#include <gtest/gtest.h>

using namespace vessik;
using namespace vessik::app;

namespace {

// Starts with two copies and no report, counts or card. How many copies take part is held in
// copyCount, apart from the list of targets, so a test for one copy has to lower it.
RunState cardRun(Stage stage) {
  RunState state;
  state.stage = stage;
  state.copyCount = 2;
  state.targets = {{"Red drive", "/media/red"}, {"Blue drive", "/media/blue"}};
  return state;
}

// Fills in just the number of clips, the total that the running counts are measured against.
PlanReport reportOf(int media) {
  PlanReport report;
  report.media = media;
  return report;
}

// Joins kind and line into one string, so each comparison covers both, and gives "none" when there
// is no line.
std::string line(const RunState& state) {
  auto text = progressText(state);
  // The kind alone, asked for after every event, always agrees with the full text's.
  EXPECT_EQ(progressKind(state), text ? std::optional<std::string>(text->kind) : std::nullopt);
  return text ? text->kind + ": " + text->line : "none";
}

TEST(ProgressText, NoLineOutsideTheWorkingStages) {
  for (Stage stage : {Stage::idle, Stage::plan, Stage::done, Stage::blocked})
    EXPECT_EQ(progressText(cardRun(stage)), std::nullopt);
}

TEST(ProgressText, CheckIn) {
  RunState state = cardRun(Stage::checkIn);
  EXPECT_EQ(line(state), "reading: Reading the card.");
  state.snapshot = CardSnapshotEvent{1, ""};
  EXPECT_EQ(line(state), "snapshot: Reading the card: 1 file so far.");
  state.snapshot = CardSnapshotEvent{12, ""};
  EXPECT_EQ(line(state), "snapshot: Reading the card: 12 files so far.");
  // The snapshot is still set, but a finished inventory wins. Of these numbers it is the second,
  // 12 clips, that gets quoted, not the 20 before it.
  state.inventory = InventoryEvent{20, 12, 0, 0, 0};
  EXPECT_EQ(line(state), "inventory: Found 12 clips. Working out where they go.");
  // Preview files are mentioned only when there are some, and one of them is worded in the
  // singular.
  state.inventory->helpers = 1;
  EXPECT_EQ(line(state),
            "inventory: Found 12 clips and 1 camera preview file. Working out where they go.");
  state.inventory->helpers = 7;
  EXPECT_EQ(line(state),
            "inventory: Found 12 clips and 7 camera preview files. Working out where they go.");
  // The phone's line replaces the inventory's even though the counts are still there.
  state.phoneName = "Ana's iPhone";
  EXPECT_EQ(line(state), "reading: Reading your iPhone and matching what's already safe.");
}

TEST(ProgressText, Recount) {
  RunState card = cardRun(Stage::recount);
  EXPECT_EQ(line(card), "recount: Counting the card again to make sure nothing changed.");
  card.snapshot = CardSnapshotEvent{40, ""};
  EXPECT_EQ(line(card),
            "recount: Counting the card again: 40 files before. Making sure nothing changed.");
  // The result of the recount outranks the snapshot and brings its own number: 1 file, not the 40
  // from before.
  card.cardCheck = CardCheckEvent{1, true};
  EXPECT_EQ(line(card), "recounted: The card still has all 1 file, untouched.");
  // When the files don't match, no number is given, since 39 would say nothing about what changed.
  card.cardCheck = CardCheckEvent{39, false};
  EXPECT_EQ(line(card),
            "recounted: The card's files changed while I worked. I'll say what that "
            "means in a moment.");

  RunState phone = cardRun(Stage::recount);
  phone.phoneName = "Phone";
  EXPECT_EQ(line(phone), "recount: Checking your iPhone again to make sure nothing changed.");
  // A phone's result names no count either way, so the 3 doesn't appear.
  phone.cardCheck = CardCheckEvent{3, true};
  EXPECT_EQ(line(phone), "recounted: Your iPhone still has every photo I listed, untouched.");
  phone.cardCheck->match = false;
  EXPECT_EQ(line(phone),
            "recounted: Something on your iPhone changed while I worked. I'll say "
            "what that means in a moment.");
}

TEST(ProgressText, PausedComesFirstAndNamesTheLargestCount) {
  RunState state = cardRun(Stage::carry);
  state.paused = true;
  EXPECT_EQ(line(state), "paused: Paused. Nothing is lost.");
  // Counts that are all zero read the same as no counts; "0 clips are safe" is never said.
  state.checked = {{1, 0}, {2, 0}};
  EXPECT_EQ(line(state), "paused: Paused. Nothing is lost.");
  // The line quotes the largest count, 30, not the sum of 42 or the smaller 12, because the copies
  // hold the same clips. The lost drive and the retry added next must not push the pause aside.
  state.checked = {{1, 12}, {2, 30}};
  state.lost = {2};
  state.retries[1] = RetryEvent{1, "DCIM/100GOPRO/GX010001.MP4", 1};
  EXPECT_EQ(line(state), "paused: Paused. The 30 clips checked so far are safe.");
}

TEST(ProgressText, LostThenRetry) {
  RunState state = cardRun(Stage::carry);
  // The attempt number is part of the kind, so a second and a third try are told apart by kind
  // alone.
  state.retries[1] = RetryEvent{1, "DCIM/100GOPRO/GX010001.MP4", 2};
  EXPECT_EQ(line(state), "retry2: GX010001.MP4 didn't match on Red drive. Trying again, 2 of 3.");
  // The retry is still recorded, but a drive that went away matters more and takes the line.
  state.lost = {2};
  EXPECT_EQ(line(state),
            "lost: Blue drive went away. Nothing on the card changes; I'll tell you "
            "what to do at the end.");
  // No target has number 5, so the line falls back to the copy's number. Eighteen characters reach
  // just past "went ".
  state.lost = {5};
  EXPECT_EQ(line(state).substr(0, 18), "lost: Copy 5 went ");
}

TEST(ProgressText, RunningCount) {
  RunState state = cardRun(Stage::carry);
  // Without a report the total reads as 0 and the line still stands.
  EXPECT_EQ(line(state),
            "start: Starting on 0 clips. I copy each one, then read it back to check it.");
  state.report = reportOf(40);
  // A clip counts once both copies have it, so the slower copy sets the number: 12, not 30.
  state.checked = {{1, 12}, {2, 30}};
  EXPECT_EQ(line(state), "count: 12 of 40 checked on both copies, all matching.");
  // 150 seconds is two and a half minutes, shown rounded up as 3.
  state.progress = ProgressEvent{0, 0, 80.0, 150};
  EXPECT_EQ(line(state), "count: 12 of 40 checked on both copies, all matching. About 3 min left.");
  // No seconds left means no estimate at all, and one failed file on either copy takes away "all
  // matching".
  state.progress->secondsLeft = 0;
  state.failed[2] = "DCIM/a.mp4";
  EXPECT_EQ(line(state), "count: 12 of 40 checked on both copies.");

  // A copy waiting for its drive is not live: the other names itself and sets the count.
  state.failed.clear();
  // The first copy's 12 would otherwise hold the count down; leaving it out lets the second copy's
  // 30 stand.
  state.preflight = PreflightEvent{
      {{1, "Red drive", CopyState::waiting, {}}, {2, "Blue drive", CopyState::mounted, {}}}, {}};
  EXPECT_EQ(line(state), "count: 30 of 40 checked on Blue drive, all matching.");
  // Only the live copy has to be complete, so the end is reached with the waiting copy still at
  // 12.
  state.checked[2] = 40;
  EXPECT_EQ(line(state),
            "allIn: Every clip is on Blue drive and matches. Last thing, a recount of the card.");
  // With both copies waiting no count applies, and the starting line returns although clips have
  // been checked.
  state.preflight->copies[1].state = CopyState::waiting;
  EXPECT_EQ(line(state),
            "start: Starting on 40 clips. I copy each one, then read it back to check it.");
}

TEST(ProgressText, FirstFile) {
  RunState state = cardRun(Stage::carry);
  // Both targets are still listed; the copy count alone makes the line name just the first.
  state.copyCount = 1;
  state.report = reportOf(5);
  state.checked = {{1, 1}};
  EXPECT_EQ(line(state), "count: 1 of 5 checked on Red drive, all matching.");
  // A count of 1 with the last checked file known gives that file a line of its own, and 5 - 1
  // leaves 4 to go.
  state.lastChecked = LastChecked{1, "GX01.MP4", true};
  EXPECT_EQ(line(state), "first: GX01.MP4 is on Red drive and matches its fingerprint. 4 to go.");
  state.lastChecked->isNew = false;
  EXPECT_EQ(line(state), "first: GX01.MP4 was already on Red drive, and it matches. 4 to go.");
}

TEST(ProgressText, AllInOnAPhoneAndWithFailures) {
  RunState state = cardRun(Stage::carry);
  state.phoneName = "Phone";
  state.report = reportOf(3);
  state.checked = {{1, 3}, {2, 3}};
  EXPECT_EQ(line(state),
            "allIn: Every item is on both copies and matches. Last thing, a look at "
            "your iPhone again.");
  // A failure keeps the finished line but drops its claim that everything matches.
  state.failed[1] = "x";
  EXPECT_EQ(line(state),
            "allIn: Every item is on both copies. Last thing, a look at your iPhone again.");
  state.phoneLocked = true;
  // The lock is reported at the lower count, 2 of 3, as that is what both copies have.
  state.checked = {{1, 2}, {2, 3}};
  EXPECT_EQ(line(state),
            "locked: Your iPhone locked at 2 of 3. Unlock it and I'll pick up from there.");
}

TEST(ProgressText, CatchUp) {
  RunState state = cardRun(Stage::carry);
  state.report = reportOf(100);
  // Copy 2 is the one being filled, so the line counts its 4 clips against the 9 missing ones, not
  // the 100 on the card, and names the other copy as the source.
  state.catchingUp = 2;
  state.catchTotal = 9;
  state.checked = {{2, 4}};
  EXPECT_EQ(line(state),
            "catch: Copying the missing files to Blue drive from Red drive: 4 of 9, "
            "each checked against the card.");
  // Every destination is the copy being filled: no source, the count goes on over catchTotal.
  state.copyCount = 1;
  state.targets = {{"Blue drive", "/media/blue"}};
  state.catchingUp = 1;
  state.checked = {{1, 4}};
  EXPECT_EQ(line(state), "count: 4 of 9 checked on Blue drive, all matching.");
}

}  // namespace

// A wait for another writer of a drive's records names the drive and the holder, a wait for
// another run of the card names the card; either stands over the line of whatever stage the run is
// in, and that line comes back once it ends.
TEST(ProgressText, AWaitForAnotherWriterNamesTheDriveAndTheHolder) {
  // One wait and the sentence expected for it; the name only labels a failing case.
  struct Case {
    const char* name;
    LockWait wait;
    std::string line;
  };
  const std::string after = " I'll go on as soon as it's done.";
  // The cases cover how each part is chosen. A holder is named by program and process, by process
  // alone, or as "another program" when neither is known; process 99 stands for this run itself. A
  // path inside a target takes the target's name, and one outside them takes its folder's, such as
  // green. Only the card's own folder, with or without a final slash, counts as another run of the
  // card.
  const std::vector<Case> cases = {
      {"another program",
       {"/media/blue/vessik-manifest.json", 4242, "vessik-engine", "process 4242 (job x)"},
       "Waiting for vessik-engine (process 4242) to finish writing to Blue drive." + after},
      {"a copy's folder on a drive",
       {"/media/red/Incoming/vessik-manifest.json", 17, "", ""},
       "Waiting for process 17 to finish writing to Red drive." + after},
      {"this process",
       {"/media/red/vessik-manifest.json", 99, "vessik", ""},
       "Waiting for another of my jobs to finish writing to Red drive." + after},
      {"no target, no holder",
       {"/media/green/vessik-manifest.json", std::nullopt, "", ""},
       "Waiting for another program to finish writing to green." + after},
      {"another run of the card",
       {"/media/root/MY CARD 2", 4242, "vessik-engine", "process 4242 (job x)"},
       "Waiting for vessik-engine (process 4242) to finish copying My card." + after},
      {"the card, given with a slash",
       {"/media/root/MY CARD 2/", 99, "vessik", ""},
       "Waiting for another of my jobs to finish copying My card." + after},
      {"a file on the card is not the card",
       {"/media/root/MY CARD 2/DCIM", 17, "", ""},
       "Waiting for process 17 to finish writing to MY CARD 2." + after},
  };
  MountedVolume card;
  card.url = "/media/root/MY CARD 2";
  // The name differs from the folder's last part on purpose, so the expected lines show which of
  // the two was used.
  card.name = "My card";
  for (const Case& c : cases) {
    for (Stage stage : {Stage::checkIn, Stage::carry, Stage::recount}) {
      SCOPED_TRACE(std::string(c.name) + ", stage " + std::to_string(static_cast<int>(stage)));
      RunState state = cardRun(stage);
      state.card = card;
      state.report = reportOf(10);
      state.checked = {{1, 3}, {2, 3}};
      // Taken before the wait is set, so the last check compares against the stage's own line and
      // not a fixed sentence.
      const std::string working = line(state);
      // The 99 is this process's own number, which is what turns a holder with the same number
      // into "another of my jobs".
      state.writerWait = writerWaitOf(c.wait, state.targets, 99, state.card);
      EXPECT_EQ(line(state), "writerWait: " + c.line);
      state.writerWait.reset();
      EXPECT_EQ(line(state), working);
    }
  }
}

// A paused carry says so over a wait: the wait goes on behind the pause.
TEST(ProgressText, APausedCarryStaysPausedWhileItWaits) {
  RunState state = cardRun(Stage::carry);
  state.report = reportOf(10);
  // The pause and the wait are both set and nothing has been checked, so the pause's line comes
  // without a count.
  state.paused = true;
  state.writerWait = WriterWait{"Red drive", "process 17"};
  EXPECT_EQ(line(state), "paused: Paused. Nothing is lost.");
}
