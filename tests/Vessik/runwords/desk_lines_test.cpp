// The desk's lines by stage and the end-of-run words, on run states made by hand.
#include "Vessik/runwords/desk_lines.hpp"

#include <gtest/gtest.h>

#include "engine/backup/camera/camera_preset.hpp"

using namespace vessik;
using namespace vessik::app;

namespace {

// Copies are numbered from 1 and lettered to match: copy 1 is Drive A at /media/drive1, copy 2 is
// Drive B. The expected texts below rely on this pairing. The letter is plain character
// arithmetic, so the count has to stay within 26.
RunState withCopies(int count) {
  RunState state;
  state.copyCount = count;
  for (int i = 1; i <= count; ++i)
    state.targets.push_back({"Drive " + std::string(1, static_cast<char>('A' + i - 1)),
                             "/media/drive" + std::to_string(i)});
  return state;
}

CardCamera cameraOf(std::string_view id) {
  CardCamera camera;
  // The lookup result is dereferenced without a check, so the id has to be a known preset.
  camera.preset = *CameraPreset::withId(id);
  return camera;
}

// A run of 12 clips, all copied, with 1,500,000,000 bytes, which the texts show as 1.5 GB. The
// lists of verified and waiting copies stay empty, so a test that needs them fills them in.
RunSummary summaryOf(RunVerdict verdict) {
  RunSummary summary;
  summary.verdict = std::move(verdict);
  summary.media = 12;
  summary.copied = 12;
  summary.bytes = 1'500'000'000;
  return summary;
}

// Marks one more copy as waiting and creates the preflight on first use. Calls add up, so two
// calls leave two copies waiting.
void waiting(RunState& state, int copy) {
  if (!state.preflight) state.preflight = PreflightEvent{};
  state.preflight->copies.push_back({copy, "", CopyState::waiting, std::nullopt});
}

}  // namespace

TEST(DeskLines, GreetsACardByItsCameraMake) {
  // No preset means the state has no camera at all, which is not the same as the "other" preset;
  // an empty make keeps the one the preset brings.
  struct Case {
    std::optional<std::string> preset;
    std::string make;
    std::string title;
  } cases[] = {
      {std::nullopt, "", "Let me see what's on it."},
      {"other", "", "A card. Let me see what's on it."},
      {"insta360", "", "An Insta360. Let me see what's on it."},
      {"gopro", "", "A GoPro. Let me see what's on it."},
      {"arri", "", "An ARRI. Let me see what's on it."},
      {"gopro", "olympus-ish", "An olympus-ish. Let me see what's on it."},
  };
  for (const Case& c : cases) {
    RunState state;
    state.stage = Stage::checkIn;
    if (c.preset) {
      state.camera = cameraOf(*c.preset);
      // Replacing just the make shows that the article follows the make and not the preset: a
      // GoPro preset with a make starting with "o" gets "An".
      if (!c.make.empty()) state.camera->preset.make = c.make;
    }
    EXPECT_EQ(deskTitle(state, {}), c.title) << c.preset.value_or("none");
  }
}

TEST(DeskLines, PlanTitleAsksTheNameFirstThenTheClockThenTheUndatedFiles) {
  RunState state;
  state.stage = Stage::plan;
  state.report = PlanReport{};
  // All three questions are open at once and are then settled one by one, so each expected title
  // shows which question comes next.
  state.report->clockConflict = ClockConflict{};
  state.report->dateConflict = DateConflict{};
  state.nameQuestion = "Hero 12";
  DeskFacts facts;
  facts.planSummary = "12 clips to Drive A.";
  EXPECT_EQ(deskTitle(state, facts), "Is this Hero 12?");
  state.nameQuestion.reset();
  EXPECT_EQ(deskTitle(state, facts), "Was this camera's clock set?");
  // The conflict stays in the report after the answer. The question ends because a date was
  // chosen, not because the conflict went away.
  state.clockDate = Date{1'700'000'000.0};  // answered
  EXPECT_EQ(deskTitle(state, facts), "A few clips have no date. Where should they go?");
  state.useFileDates = true;
  EXPECT_EQ(deskTitle(state, facts), "12 clips to Drive A.");
  // A question passed in with the facts takes the place of the plan summary, which is still set.
  facts.firstQuestion = "Where should copies go?";
  EXPECT_EQ(deskTitle(state, facts), "Where should copies go?");
  // The plan's detail is always empty, for a card and an iPhone.
  EXPECT_EQ(deskDetail(state, facts), "");
  state.phoneName = "Ana's iPhone";
  EXPECT_EQ(deskDetail(state, facts), "");
}

TEST(DeskLines, CarryLinesFollowRetriesNextCardAndLiveCopies) {
  RunState state = withCopies(2);
  state.stage = Stage::carry;
  DeskFacts facts;
  facts.cameraName = "GoPro";
  EXPECT_EQ(deskTitle(state, facts), "Carrying every clip to both copies.");
  EXPECT_EQ(deskDetail(state, facts), "Keeping your computer awake.");
  // With copy 2 waiting, one live copy remains and the title can name its drive.
  waiting(state, 2);
  EXPECT_EQ(deskTitle(state, facts), "Carrying every clip to Drive A.");
  // No copy is live now, so there is no drive to name and the title falls back to "your copy".
  waiting(state, 1);
  EXPECT_EQ(deskTitle(state, facts), "Carrying every clip to your copy.");
  // A next card changes the title to the two cards and drops the copies from it.
  facts.nextCard = "Sony card";
  EXPECT_EQ(deskTitle(state, facts), "Carrying GoPro. Sony card is next.");
  // The retry outranks the next card. The key 2 picks the drive name, Drive B, and the last value
  // is the attempt shown, "Retry 2 of 3".
  state.retries[2] = RetryEvent{2, "DCIM/a.mp4", 2};
  EXPECT_EQ(deskTitle(state, facts), "One clip didn't match. Trying again.");
  EXPECT_EQ(deskDetail(state, facts), "Retry 2 of 3 on Drive B.");
  // The failure is on copy 1 and the retry on copy 2, so a failure on another copy is enough.
  state.failed[1] = "DCIM/b.mp4";  // a failure ends the retry lines
  // The pause changes the detail; the title goes on naming the cards.
  state.paused = true;
  EXPECT_EQ(deskTitle(state, facts), "Carrying GoPro. Sony card is next.");
  EXPECT_EQ(deskDetail(state, facts), "Resume when you're ready. The clip I was on starts over.");
}

TEST(DeskLines, CatchUpNamesTheOtherCopyOnlyWhenThereIsOne) {
  RunState state = withCopies(2);
  state.stage = Stage::carry;
  // Copy 2 is being filled, so the detail names Drive A, the other copy, as the source.
  state.catchingUp = 2;
  EXPECT_EQ(deskTitle(state, {}), "Copying the missing files to Drive B.");
  EXPECT_EQ(deskDetail(state, {}), "From Drive A, each checked against the card.");
  // The assignment clears the whole state, so the stage and the catch-up are set again. With a
  // single copy there is no source to name, and the detail is the usual one.
  state = withCopies(1);
  state.stage = Stage::carry;
  state.catchingUp = 1;
  EXPECT_EQ(deskDetail(state, {}), "Keeping your computer awake.");
}

TEST(DeskLines, TipsByStage) {
  RunState state;
  EXPECT_EQ(deskTip(state, {}), std::nullopt);
  state.stage = Stage::done;
  EXPECT_EQ(deskTip(state, {}), std::nullopt);  // no summary yet
  state.summary = summaryOf(RunVerdict::clearCard(2));
  EXPECT_EQ(deskTip(state, {}),
            "Every clip checked out. Eject the card, then format it in your camera.");
  state.ejected = true;
  EXPECT_EQ(deskTip(state, {}), "All done. Format the card in your camera before you shoot again.");
  // The summary and the eject from the steps above are still set, so the plan's tip shows that the
  // stage decides first.
  state.stage = Stage::plan;
  DeskFacts facts;
  EXPECT_EQ(deskTip(state, facts),
            "Pick where copies go. One drive is enough to clear the card; two is safer.");
  // Saved copies turn the tip from picking drives to starting the carry.
  state.copiesSaved = true;
  EXPECT_EQ(deskTip(state, facts),
            "Here's what I'd do. Press Carry when it looks right, or change any row first.");
  // An open question wins over both plan tips.
  facts.currentQuestion = "Which drive?";
  EXPECT_EQ(deskTip(state, facts), "Which drive?");
  state.stage = Stage::recount;
  state.progressLine = "Counting 4 of 9.";
  EXPECT_EQ(deskTip(state, facts), "Counting 4 of 9.");
  state.phoneName = "Phone";  // the iPhone's recount tip reads no progress line
  EXPECT_EQ(deskTip(state, facts),
            "I check your iPhone again to be sure nothing on it changed while I worked.");
}

TEST(ProblemWords, ByCode) {
  struct Case {
    // Holds a code and a message. Codes with words of their own ignore the message, so the "m" in
    // those rows must not appear. For "runFailed" and for an unknown code such as "weird", the
    // message becomes the detail under a general title.
    std::optional<RunProblem> problem;
    std::string title;
    std::string detail;
  } cases[] = {
      {std::nullopt, "Something stopped me.", "Nothing was written to the card."},
      {RunProblem{"notEnoughSpace", "m"}, "Not enough room on a copy.",
       "Free up space or pick another drive. Nothing was copied."},
      {RunProblem{"internalDiskFloor", "m"}, "That would fill up this computer.",
       "Plug in a drive or free up space. Nothing was copied."},
      {RunProblem{"destinationOnCard", "m"}, "That copy is on the card itself.",
       "Pick a drive or a folder on this computer."},
      {RunProblem{"sourceMissing", "m"}, "The card went away.",
       "Put the card back in to finish. Nothing was lost."},
      {RunProblem{"runFailed", "Input/output error."}, "Something stopped me.",
       "Input/output error."},
      {RunProblem{"threadsRefused", "m"}, "This computer is too busy for me.",
       "Close some programs, then start again. Nothing was lost."},
      {RunProblem{"weird", "The engine said so."}, "Something stopped me.", "The engine said so."},
  };
  for (const Case& c : cases) {
    RunState state;
    state.stage = Stage::blocked;
    state.blockedError = c.problem;
    EXPECT_EQ(problemWords(state), (WordPair{c.title, c.detail}));
    // In the blocked stage the desk has to show the same words as problemWords, so both are
    // compared for each row.
    EXPECT_EQ(deskTitle(state, {}), c.title);
    EXPECT_EQ(deskDetail(state, {}), c.detail);
  }
  // On a phone run a removed source is called the iPhone, while a copy that can't be written keeps
  // wording that names no source.
  RunState phone;
  phone.stage = Stage::blocked;
  phone.phoneName = "Phone";
  phone.blockedError = RunProblem{"cardRemoved", ""};
  EXPECT_EQ(deskTitle(phone, {}), "Your iPhone went away.");
  phone.blockedError = RunProblem{"notWritable", ""};
  EXPECT_EQ(deskTitle(phone, {}), "I can't write to a copy.");
}

TEST(HandBackWords, ClearRuns) {
  RunState state = withCopies(2);
  state.summary = summaryOf(RunVerdict::clearCard(2));
  // The first fact is the camera's name and the second the next card, which is empty at first.
  HandBackFacts facts{"GoPro", std::nullopt};
  const std::string full = "12 clips \u00b7 1.5 GB \u00b7 card untouched";
  EXPECT_EQ(handBackWords(state, facts),
            (WordPair{"All yours. I'll remember GoPro next time.", full}));
  // The first title promises to remember the camera without the flag being set, so it is on by
  // default; turning it off leaves the format advice.
  state.remember = false;
  EXPECT_EQ(handBackWords(state, facts), (WordPair{"All yours. Format it in your camera.", full}));
  state.ejected = true;
  EXPECT_EQ(handBackWords(state, facts), (WordPair{"Card's out. Format it in your camera.", full}));
  // With another card waiting, the detail gets shorter and drops the size.
  facts.nextCard = "Sony card";
  EXPECT_EQ(handBackWords(state, facts),
            (WordPair{"Card's out. Sony card is next.", "12 clips \u00b7 card untouched"}));
  facts.nextCard.reset();
  state.ejected = false;
  // Nothing copied and all 12 already present: the run is still clear, but the title must not
  // suggest that new clips were carried. The eject is undone first so that its title does not
  // interfere.
  state.summary->copied = 0;
  state.summary->alreadyPresent = 12;
  EXPECT_EQ(handBackWords(state, facts), (WordPair{"Nothing new. Every clip was already safe.",
                                                   "12 clips \u00b7 card untouched"}));
  // A state without a summary gives two empty texts.
  EXPECT_EQ(handBackWords(RunState{}, facts), (WordPair{}));
}

TEST(HandBackWords, PartialAndNotSafeRuns) {
  RunState state = withCopies(2);
  state.summary = summaryOf(RunVerdict::partial(1, 2));
  state.summary->waitingCopies = {2};
  EXPECT_EQ(handBackWords(state, {}),
            (WordPair{"Copy 1 is safe. Keep the card for now.",
                      "When Drive B shows up, I'll finish on my own and ping you."}));
  // With the card out, the missing files can no longer come from it, so the title names Drive A,
  // the verified copy, as the source for Drive B.
  state.summary->verifiedCopies = {1};
  state.ejected = true;
  EXPECT_EQ(handBackWords(state, {}).first,
            "Card's out. I'll copy the missing files to Drive B from Drive A.");
  // Nothing is waiting and both copies are verified, yet the verdict is still partial. The words
  // explain this by the shared drive: two copies on one physical drive count once. The card is
  // still ejected here, but that no longer shapes the title.
  state.summary->waitingCopies.clear();
  state.summary->verifiedCopies = {1, 2};
  EXPECT_EQ(handBackWords(state, {}),
            (WordPair{"Both copies are on one drive. Keep the card for now.",
                      "Drive A and Drive B share a physical drive, so they count once."}));

  // One clip is bad on copy 2 alone, so the detail can say that Drive A has it. The path is cut to
  // the file name.
  state.summary->verdict = RunVerdict::notSafe(NotSafeReason::mismatch({{"DCIM/100/a.mp4", 2}}));
  EXPECT_EQ(
      handBackWords(state, {}),
      (WordPair{"One clip needs another go.",
                "Drive A has a.mp4. Drive B is missing a good copy. The card is untouched."}));
  state.summary->verdict =
      RunVerdict::notSafe(NotSafeReason::mismatch({{"DCIM/a.mp4", 1}, {"DCIM/b.mp4", 2}}));
  EXPECT_EQ(handBackWords(state, {}),
            (WordPair{"2 clips need another go.",
                      "Drive A is missing a good copy. The card is untouched."}));
  // Two lost drives are joined with "and" in one sentence.
  state.summary->verdict = RunVerdict::notSafe(NotSafeReason::driveLost({1, 2}));
  EXPECT_EQ(handBackWords(state, {}).first, "Drive A and Drive B went missing mid-run.");
  state.summary->verdict = RunVerdict::notSafe(NotSafeReason::cardChanged());
  EXPECT_EQ(handBackWords(state, {}).first, "The card changed while I worked.");
}

// A copy given up is named by its cause, with the way forward that cause calls for; a file the
// card could not deliver is named as such, never as a copy's mismatch.
TEST(HandBackWords, TroubleIsNamedByItsCause) {
  struct Case {
    const char* name;
    NotSafeReason reason;
    // Picks which of the two hand-back functions is called; the state itself gets no phone name.
    bool phone;
    WordPair words;
  };
  // These endings close the advice on a lost drive. The rows for unreadable files leave them out
  // and tell the user to look at the card or the iPhone instead.
  const std::string card = "The card is untouched.";
  const std::string phone = "Nothing on your iPhone changed.";
  // A lost drive with no cause listed is taken as pulled; a listed cause gives the copy number,
  // the kind and the system's message, which is quoted just for the general refusal. In a
  // mismatch, a third value means the source could not be read. The same file failing on copies 1
  // and 2 is one file in the title, while two different files read as "a.heic and 1 more".
  const Case cases[] = {
      {"a pulled drive",
       NotSafeReason::driveLost({2}),
       false,
       {"Drive B went missing mid-run.", "Plug it back in and copy again. " + card}},
      {"a full drive",
       NotSafeReason::driveLost({2}, {{2, "full", "No space left on device"}}),
       false,
       {"Drive B is full.", "Free up space on it or pick another drive, then copy again. " + card}},
      {"a full drive, phone",
       NotSafeReason::driveLost({2}, {{2, "full", "No space left"}}),
       true,
       {"Drive B is full.",
        "Free up space on it or pick another drive, then import again. " + phone}},
      {"a read-only drive",
       NotSafeReason::driveLost({1}, {{1, "notWritable", "Read-only file system"}}),
       false,
       {"Drive A is not writable.",
        "Check it isn't locked or read-only, or pick another drive, then copy again. " + card}},
      {"another refusal, beside a pulled drive",
       NotSafeReason::driveLost({1, 2}, {{2, "fileSystem", "File too large"}}),
       false,
       {"Drive B wouldn't take a file. Drive A went missing mid-run.",
        "It said \u201cFile too large\u201d. Check the drive, then copy again. " + card}},
      {"a file the card could not give",
       NotSafeReason::mismatch({{"DCIM/100/a.mp4", 1, "Input/output error"},
                                {"DCIM/100/a.mp4", 2, "Input/output error"}}),
       false,
       {"a.mp4 could not be read from the card.",
        "It isn't on any copy. Keep the card, try it in another reader, then copy again."}},
      {"two files the phone could not give",
       NotSafeReason::mismatch({{"a.heic", 1, "the phone is locked"}, {"b.heic", 1, "gone"}}),
       true,
       {"a.heic and 1 more could not be read from your iPhone.",
        "They aren't on any copy. Check your iPhone, then import again."}},
  };
  for (const Case& c : cases) {
    RunState state = withCopies(2);
    state.summary = summaryOf(RunVerdict::notSafe(c.reason));
    const WordPair words = c.phone ? phoneHandBackWords(state, {}) : handBackWords(state, {});
    EXPECT_EQ(words, c.words) << c.name;
  }
}

TEST(PhoneWords, LinesOfAnIPhoneRun) {
  RunState state = withCopies(1);
  state.phoneName = "Ana's iPhone";
  state.stage = Stage::checkIn;
  EXPECT_EQ(deskTitle(state, {}), "Ana's iPhone. Let me see what's new.");
  // Trust comes before the greeting, since the phone can't be read until it is given.
  state.phoneNeedsTrust = true;
  EXPECT_EQ(deskTitle(state, {}), "Unlock your iPhone and tap Trust.");
  state.stage = Stage::carry;
  // As for a card, 83.6 reads as 84 MB/s and 150 seconds as 3 min, but the phone's detail puts
  // this in front of the note about staying awake.
  state.progress = ProgressEvent{1, 2, 83.6, 150};
  EXPECT_EQ(deskDetail(state, {}),
            "84 MB/s checked \u00b7 3 min left \u00b7 keeping your computer awake");
  // An infinite speed can't be shown as a number, so the speed and the time left both go and the
  // plain line remains.
  state.progress->mbPerSecond = std::numeric_limits<double>::infinity();
  EXPECT_EQ(deskDetail(state, {}), "Keeping your computer awake.");
  state.phoneLocked = true;
  EXPECT_EQ(deskTitle(state, {}), "Keep your iPhone unlocked.");
  // The phone is still marked as locked, but a finished run no longer asks to keep it unlocked.
  state.stage = Stage::done;
  state.summary = summaryOf(RunVerdict::clearCard(1));
  state.summary->verifiedCopies = {1};
  // Nothing was copied and all 12 were present, so the title says nothing is new, while the detail
  // still counts the 12 and the one verified drive.
  state.summary->copied = 0;
  state.summary->alreadyPresent = 12;
  EXPECT_EQ(phoneHandBackWords(state, {}),
            (WordPair{"Nothing new. Every one was already safe.",
                      "12 photos and videos \u00b7 checked on 1 drive \u00b7 you can unplug your "
                      "iPhone"}));
  // With files copied, the title names the drive of the one verified copy.
  state.summary->copied = 12;
  EXPECT_EQ(deskTitle(state, {}), "All 12 are on Drive A.");
}
