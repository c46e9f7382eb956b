/*
 * Pins, word for word, the sentences RulesBrain builds from the facts alone. The task given to
 * output() decides which fields are filled: plan gives the why line and tag, handBack the receipt
 * and suggestions, escalate the explanation. The helpers reason(), label() and copyLabel() are
 * also checked on their own, as is Escalation::build, which picks the one matter to raise. Each
 * call is static and works only from its arguments, so the tests share no state; a change of
 * wording has to be made here too.
 */
#include "assistant/rules_brain.hpp"

#include <gtest/gtest.h>

#include "assistant/escalation.hpp"
#include "tests/assistant/facts_fixture.hpp"

namespace vessik::agent {
namespace {

using test::clearFacts;
using test::copyOf;
using test::planFacts;
using test::utc;

// The usual line runs in a fixed order: count and camera maker, dates, size, then the copies.
// planFacts() has no capture dates, so the date part is missing unless a case sets them.
TEST(RulesPlan, WhyLines) {
  struct Case {
    const char* name;
    AgentFacts facts;
    const char* line;
  };
  AgentFacts nothing = planFacts();
  // With nothing to copy the line changes form and counts all 40 clips on the card, not the new
  // ones.
  nothing.wouldCopy = 0;
  AgentFacts nothingUnplugged = nothing;
  // Unplugged copies are not named one by one; the line falls back to "your copies".
  for (auto& c : nothingUnplugged.copies) c.pluggedIn = false;
  AgentFacts one = planFacts();
  one.wouldCopy = 1;
  one.bytes = 12'000'000;
  one.copies = {copyOf(1, "Drive A")};
  AgentFacts range = planFacts();
  range.firstCapture = utc(2024, 3, 3);
  range.lastCapture = utc(2024, 3, 5);
  AgentFacts sameDay = range;
  // One hour later on the same day. The line compares days, not instants, so it says "Mar 3" once
  // and not "Mar 3 to Mar 3".
  sameDay.lastCapture = Date{utc(2024, 3, 3).secondsSince1970 + 3600};
  const Case cases[] = {
      {"nothing new", nothing, "Nothing new. All 40 clips are already on Drive A and Drive B."},
      {"nothing new, unplugged", nothingUnplugged,
       "Nothing new. All 40 clips are already on your copies."},
      {"one clip, no dates", one, "1 Sony clip, 12 MB to Drive A."},
      {"range", range, "12 Sony clips, Mar 3 to Mar 5, 4.2 GB to Drive A and Drive B."},
      {"same day", sameDay, "12 Sony clips, Mar 3, 4.2 GB to Drive A and Drive B."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RulesBrain::output(c.facts, AgentTask::plan).whyLine, c.line) << c.name;
  }
}

// The month in the tag comes from the first capture, so without that date there is no tag even
// when the place is known. The place goes before the camera's name, which is used only once the
// place is reset.
TEST(RulesPlan, TagNeedsFirstCapture) {
  AgentFacts f = planFacts();
  f.place = "Lisbon";
  EXPECT_FALSE(RulesBrain::output(f, AgentTask::plan).tag);
  f.firstCapture = utc(2024, 3, 3);
  EXPECT_EQ(RulesBrain::output(f, AgentTask::plan).tag, "Lisbon, Mar 2024");
  f.place.reset();
  EXPECT_EQ(RulesBrain::output(f, AgentTask::plan).tag, "Sony A7 IV, Mar 2024");
  // Planning must leave the fields of the other tasks empty.
  auto out = RulesBrain::output(f, AgentTask::plan);
  EXPECT_FALSE(out.receiptSummary || out.explanation);
  EXPECT_TRUE(out.suggestions.empty());
}

// Each sentence of the receipt is optional. With no verdict the run has not ended, and there is no
// receipt and no suggestion.
TEST(RulesHandBack, Receipts) {
  AgentFacts before = planFacts();
  auto none = RulesBrain::output(before, AgentTask::handBack);
  EXPECT_FALSE(none.receiptSummary);
  EXPECT_TRUE(none.suggestions.empty());

  AgentFacts nothingNew = clearFacts();
  nothingNew.wouldCopy = 0;
  nothingNew.alreadySafe = 120;
  EXPECT_EQ(RulesBrain::output(nothingNew, AgentTask::handBack).receiptSummary,
            "Nothing new to carry. 120 already safe. Checked on 2 drives.");

  // A card that changed leaves nothing to vouch for, so the "Checked on" sentence is missing. The
  // 28 is the rest of the card: 40 clips less the 12 copied.
  AgentFacts notSafe = planFacts();
  notSafe.verdict = RunVerdict::notSafe(NotSafeReason::cardChanged());
  EXPECT_EQ(RulesBrain::output(notSafe, AgentTask::handBack).receiptSummary,
            "Carried 12 clips, 4.2 GB. 28 already safe.");

  // planFacts() has two copies, yet the receipt says one drive: the number comes from partial(1,
  // 2), one copy done out of two. A zero alreadySafe drops its sentence, and both "clip" and
  // "drive" take the singular.
  AgentFacts partial = planFacts();
  partial.wouldCopy = 1;
  partial.alreadySafe = 0;
  partial.verdict = RunVerdict::partial(1, 2);
  EXPECT_EQ(RulesBrain::output(partial, AgentTask::handBack).receiptSummary,
            "Carried 1 clip, 4.2 GB. Checked on 1 drive.");
}

// A run that is not clear and copied fewer than the plan's new files says what did not come.
TEST(RulesHandBack, AShortRunSaysWhatDidNotCome) {
  // In these rows wouldCopy holds what was really copied and planned what should have been, which
  // is why the receipt can say "3 of 14".
  struct Case {
    const char* name;
    std::int64_t copied;
    RunVerdict verdict;
    const char* receipt;
  };
  const Case cases[] = {
      {"drive pulled before the first", 0, RunVerdict::notSafe(NotSafeReason::driveLost({1})),
       "Carried 0 of 14 clips. 40 already safe."},
      {"stopped part way", 3, RunVerdict::notSafe(NotSafeReason::nothingVerified()),
       "Carried 3 of 14 clips, 180 MB. 40 already safe."},
      {"one copy of two", 3, RunVerdict::partial(1, 2),
       "Carried 3 of 14 clips, 180 MB. 40 already safe. Checked on 1 drive."},
  };
  for (const auto& c : cases) {
    AgentFacts f = planFacts();
    // 40 files already there plus the 14 planned make 54.
    f.media = 54;
    f.alreadySafe = 40;
    f.wouldCopy = c.copied;
    // Set for every row, yet the first receipt names no size: with zero clips copied the size is
    // left out.
    f.bytes = 180'000'000;
    f.planned = 14;
    f.verdict = c.verdict;
    EXPECT_EQ(RulesBrain::output(f, AgentTask::handBack).receiptSummary, c.receipt) << c.name;
  }
}

// These facts allow five tools: fillCopy, checkGap, turnOnAutopilot, addSecondCopy and
// showInFinder. They are put in priority order, showInFinder is left out and the first three are
// kept, so addSecondCopy is the one cut off.
TEST(RulesHandBack, SuggestionsLeaveOutShowInFinderAndKeepThree) {
  AgentFacts f = clearFacts();
  f.copies = {copyOf(1, "Drive A")};
  f.verdict = RunVerdict::clearCard(1);
  f.remembered = true;
  f.cleanStreak = 4;
  f.clipGaps = {ClipGap{42, 50, 4}};
  // The fields are the copy to read from, the copy to fill and the number of missing files. Only
  // copy 1 is in the facts, so the source has no drive name and appears as "Copy 2".
  f.drift = AgentFacts::Drift{2, 1, 1};
  auto out = RulesBrain::output(f, AgentTask::handBack);
  ASSERT_EQ(out.suggestions.size(), 3u);
  EXPECT_EQ(out.suggestions[0],
            (AgentSuggestion{AgentTool::fillCopy, "Copy 1 missing file to Drive A from Copy 2"}));
  EXPECT_EQ(out.suggestions[1], (AgentSuggestion{AgentTool::checkGap, "Check gap 0042 to 0050"}));
  EXPECT_EQ(out.suggestions[2],
            (AgentSuggestion{AgentTool::turnOnAutopilot, "Turn on Autopilot for Sony A7 IV"}));
}

// A label must read well even when its details are missing: without a drift or a gap it falls back
// to a general phrase.
TEST(RulesLabels, EveryTool) {
  AgentFacts f = planFacts();
  EXPECT_EQ(RulesBrain::label(AgentTool::retryFailed, f), "Copy the failed clips again");
  EXPECT_EQ(RulesBrain::label(AgentTool::fillCopy, f), "Copy the missing files");
  // Five files missing from copy 2 and present on copy 1, so the label names both drives and the
  // count.
  f.drift = AgentFacts::Drift{1, 2, 5};
  EXPECT_EQ(RulesBrain::label(AgentTool::fillCopy, f),
            "Copy 5 missing files to Drive B from Drive A");
  EXPECT_EQ(RulesBrain::label(AgentTool::checkGap, f), "Check the gap");
  EXPECT_EQ(RulesBrain::label(AgentTool::catchUpWhenPluggedIn, f),
            "Finish the copy when its drive is back");
  EXPECT_EQ(RulesBrain::label(AgentTool::addSecondCopy, f), "Add a second copy");
  EXPECT_EQ(RulesBrain::label(AgentTool::showInFinder, f), "Show in the file manager");
  EXPECT_EQ(RulesBrain::copyLabel(3, f), "Copy 3");
}

// No verdict and a clear one both give no reason. Otherwise the sentence says what went wrong and
// then what to do with the card, with other words when the source is a phone. File names lose
// their folders.
TEST(RulesReason, EveryVerdict) {
  struct Case {
    const char* name;
    std::optional<RunVerdict> verdict;
    bool phone;
    std::optional<std::string> reason;
  };
  // A lost drive can carry a cause for each copy. "full" and "notWritable" have sentences of their
  // own, "fileSystem" puts the system's text in brackets, and with no cause the drive is said to
  // have gone missing. When one file failed on both copies with an error text, the card is blamed
  // and the file is named once.
  const Case cases[] = {
      {"none", std::nullopt, false, std::nullopt},
      {"clear", RunVerdict::clearCard(2), false, std::nullopt},
      {"partial", RunVerdict::partial(1, 2), false,
       "Drive B wasn't plugged in. Keep the card; I'll finish that copy when it's back."},
      {"mismatch", RunVerdict::notSafe(NotSafeReason::mismatch({{"DCIM/100/A001.MP4", 2}})), false,
       "A001.MP4 didn't match on Drive B after 3 tries. Keep the card and copy it again."},
      {"mismatch, no files", RunVerdict::notSafe(NotSafeReason::mismatch({})), true,
       "A clip didn't match on a copy after 3 tries. Keep them on your iPhone and copy it again."},
      {"unreadable on the card",
       RunVerdict::notSafe(NotSafeReason::mismatch(
           {{"DCIM/100/A001.MP4", 1, "Input/output error"}, {"DCIM/100/A001.MP4", 2, "x"}})),
       false, "A001.MP4 could not be read from the card. Keep the card and copy it again."},
      {"drive full",
       RunVerdict::notSafe(NotSafeReason::driveLost({2}, {{2, "full", "No space left on device"}})),
       false, "Drive B is full. Keep the card and copy it again."},
      {"drive not writable",
       RunVerdict::notSafe(NotSafeReason::driveLost({2}, {{2, "notWritable", "Read-only"}})), true,
       "Drive B is not writable. Keep them on your iPhone and copy it again."},
      {"drive refused a file",
       RunVerdict::notSafe(NotSafeReason::driveLost({2}, {{2, "fileSystem", "File too large"}})),
       false, "Drive B wouldn't take a file (File too large). Keep the card and copy it again."},
      {"drive lost", RunVerdict::notSafe(NotSafeReason::driveLost({2, 3})), false,
       "Drive B and Copy 3 went missing mid-run. Plug it back in and copy again; nothing was "
       "lost."},
      {"card changed", RunVerdict::notSafe(NotSafeReason::cardChanged()), false,
       "The card changed while I worked. Keep it and run it again so every file is checked."},
      {"phone changed", RunVerdict::notSafe(NotSafeReason::cardChanged()), true,
       "Your iPhone changed while I worked. Import it again so every photo is checked."},
      {"nothing verified", RunVerdict::notSafe(NotSafeReason::nothingVerified()), false,
       "No copy finished. Keep the card and try again."},
  };
  for (const auto& c : cases) {
    AgentFacts f = planFacts();
    // The partial row needs this: its sentence names the copy that wasn't plugged in.
    f.copies[1].pluggedIn = false;
    f.verdict = c.verdict;
    f.phone = c.phone;
    EXPECT_EQ(RulesBrain::reason(f), c.reason) << c.name;
  }
  // The same partial verdict with both copies plugged in has to mean something else: the two sit
  // on one drive and count once, so the advice is to get a second drive and not to plug one in.
  AgentFacts allIn = planFacts();
  allIn.verdict = RunVerdict::partial(1, 2);
  EXPECT_EQ(RulesBrain::reason(allIn),
            "Both copies are on one drive, so they count once. Keep the "
            "card until a second drive has it.");
}

// At most one matter is raised at a time, so the order in which they are looked at counts. Each
// result holds a kind, a heading and the items to list.
TEST(Escalations, BuiltFromTheFacts) {
  using K = Escalation::Kind;
  AgentFacts clearNoGaps = clearFacts();
  // Undated files are not raised once the run is clear.
  clearNoGaps.undated = {"a/B.MP4"};
  EXPECT_FALSE(Escalation::build(clearNoGaps));

  AgentFacts planned = planFacts();
  // Undated files and a gap are both present and the undated files win. The gap comes up only
  // after they are cleared below.
  planned.undated = {"DCIM/C0001.MP4", "DCIM/C0002.MP4"};
  planned.clipGaps = {ClipGap{3, 3, 4}};
  EXPECT_EQ(Escalation::build(planned),
            (Escalation{K::undatedFiles, "Files", {"C0001.MP4", "C0002.MP4"}}));
  planned.undated.clear();
  EXPECT_EQ(Escalation::build(planned), (Escalation{K::clipGap, "Missing clips", {"0003"}}));

  AgentFacts lost = planFacts();
  // The lost copy is number 2, but only copy 1 is in the facts, so it is listed by number.
  lost.copies = {copyOf(1, "Drive A")};
  lost.verdict = RunVerdict::notSafe(NotSafeReason::driveLost({2}));
  EXPECT_EQ(Escalation::build(lost), (Escalation{K::driveLost, "Drives", {"Copy 2"}}));

  // Both copies are plugged in, so the matter is still raised but has no drive to list.
  AgentFacts partial = planFacts();
  partial.verdict = RunVerdict::partial(1, 2);
  EXPECT_EQ(Escalation::build(partial), (Escalation{K::copyWaiting, "Drives", {}}));

  AgentFacts mismatch = planFacts();
  // Each item pairs the file with the copy it failed on: copy 2 is Drive B and copy 1 is Drive A.
  mismatch.verdict =
      RunVerdict::notSafe(NotSafeReason::mismatch({{"DCIM/A001.MP4", 2}, {"DCIM/A002.MP4", 1}}));
  EXPECT_EQ(Escalation::build(mismatch),
            (Escalation{K::mismatch, "Files", {"A001.MP4 on Drive B", "A002.MP4 on Drive A"}}));

  AgentFacts nothing = planFacts();
  nothing.verdict = RunVerdict::notSafe(NotSafeReason::nothingVerified());
  EXPECT_EQ(Escalation::build(nothing),
            (Escalation{K::nothingVerified, "Drives", {"Drive A", "Drive B"}}));
}

// Each explanation has a form for one and a form for several, and verb and pronoun change with it:
// "isn't" and "it" for clip 0042 alone, "aren't" and "them" for 0042 to 0044.
TEST(RulesEscalate, Explanations) {
  AgentFacts gap = clearFacts();
  gap.clipGaps = {ClipGap{42, 42, 4}};
  EXPECT_EQ(RulesBrain::output(gap, AgentTask::escalate).explanation,
            "Clip 0042 isn't on the card. Look for it in the camera before you reuse the card.");
  gap.clipGaps = {ClipGap{42, 44, 4}};
  EXPECT_EQ(RulesBrain::output(gap, AgentTask::escalate).explanation,
            "Clips 0042 to 0044 aren't on the card. Look for them in the camera before you reuse "
            "the card.");
  AgentFacts undated = planFacts();
  undated.undated = {"a"};
  EXPECT_EQ(RulesBrain::output(undated, AgentTask::escalate).explanation,
            "1 clip has no capture date, so its file date would file it apart from the rest. Put "
            "it with the rest?");
  undated.undated = {"a", "b"};
  EXPECT_EQ(RulesBrain::output(undated, AgentTask::escalate).explanation,
            "2 clips have no capture date, so their file dates would file them apart from the "
            "rest. Put them with the rest?");
  AgentFacts waiting = planFacts();
  waiting.copies[1].pluggedIn = false;
  waiting.verdict = RunVerdict::partial(1, 2);
  // Compared with reason() instead of a fixed text, because an escalated verdict must give the
  // same sentence as the reason does.
  EXPECT_EQ(RulesBrain::output(waiting, AgentTask::escalate).explanation,
            RulesBrain::reason(waiting));
  // A clear run with no gap has nothing to raise, so the explanation stays empty.
  EXPECT_FALSE(RulesBrain::output(clearFacts(), AgentTask::escalate).explanation);
}

}  // namespace
}  // namespace vessik::agent
