// The pill's state over the run's stages, its step keys and the closed step, on states made by
// hand; the tray menu's items and run lines; where the pill's window goes.
#include "Vessik/runwords/notch_state.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "Vessik/runwords/notch_placement.hpp"
#include "Vessik/runwords/vessik_menu.hpp"
#include "run_fixtures.hpp"

using namespace vessik;
using namespace vessik::app;
using namespace vessik::app::test;

namespace {

using NotchCase = NotchState::Case;

ProgressEvent progressOf(std::int64_t done, std::int64_t total, int secondsLeft = 0) {
  ProgressEvent progress;
  progress.bytesDone = done;
  progress.bytesTotal = total;
  progress.secondsLeft = secondsLeft;
  return progress;
}

// The default of 24 is where "24 clips" in the clear card row comes from; the phone row passes 1
// to reach the singular words.
RunSummary notchSummaryOf(RunVerdict verdict, int media = 24) {
  RunSummary summary;
  summary.verdict = std::move(verdict);
  summary.media = media;
  return summary;
}

// The camera name, the line for runs that went wrong, and no open question. The rows expect these
// words back, so a phone run is greeted as "GoPro" too: the name comes from here and not from the
// state's phoneName.
const NotchFacts sampleFacts{"GoPro", "Some files didn't match.", std::nullopt};

// Each row edits a newly built plan state through change. An empty expected value means that no
// pill is shown.
struct Row {
  const char* name;
  std::function<void(RunState&)> change;
  std::optional<NotchState> expected;
};

NotchState expect(NotchState::Kind kind, std::string title, std::string detail,
                  std::optional<std::string> trailing = std::nullopt) {
  return {kind, std::move(title), std::move(detail), std::move(trailing)};
}

}  // namespace

TEST(NotchState, FollowsTheRunThroughItsStages) {
  using K = NotchState::Kind;
  using V = StampVerdict::Kind;
  // A row changes only what it is about and takes the rest from the plan state, including two
  // destinations: Red as copy 1 and Blue as copy 2. The first rows show what removes the pill
  // altogether; further down, several rows combine conditions to show which one wins.
  const Row rows[] = {
      {"nothing checked in",
       [](RunState& s) {
         // With no card there is nothing to report on, so the pill stays away even though the
         // stage says carry.
         s.card.reset();
         s.stage = Stage::carry;
       },
       std::nullopt},
      {"ejected, whatever the stage", [](RunState& s) { s.ejected = true; }, std::nullopt},
      {"idle", [](RunState& s) { s.stage = Stage::idle; }, std::nullopt},
      {"plan, still reading", [](RunState&) {},
       expect(K::of(NotchCase::hello), "Hey, it's GoPro", "Reading the card")},
      {"plan, new and safe files", [](RunState& s) { s.report = reportOf(30, 12); },
       expect(K::of(NotchCase::hello), "Hey, it's GoPro",
              "12 new \u00B7 18 already safe \u00B7 click to carry")},
      {"plan, only new files, autopilot",
       [](RunState& s) {
         // The first number is the total and the second the new files. The row above has 30 and
         // 12, which leaves 18 already safe; here both are 12, so the safe part is dropped.
         s.report = reportOf(12, 12);
         // Autopilot starts the carry by itself, so the text no longer asks for a click.
         s.mode = RunMode::autopilot;
       },
       expect(K::of(NotchCase::hello), "Hey, it's GoPro", "12 clips new")},
      {"plan, nothing at all", [](RunState& s) { s.report = reportOf(0, 0); },
       expect(K::of(NotchCase::hello), "Hey, it's GoPro",
              "Nothing new \u00B7 0 already safe \u00B7 click to carry")},
      {"phone plan",
       [](RunState& s) {
         s.card.reset();
         s.phoneName = "Ana's iPhone";
         // A phone run counts items instead of clips and asks to import instead of to carry.
         s.report = reportOf(5, 5);
       },
       expect(K::of(NotchCase::hello), "Hey, it's GoPro", "5 items new \u00B7 click to import")},
      {"phone waits for trust",
       [](RunState& s) {
         s.card.reset();
         s.phoneName = "Ana's iPhone";
         // Waiting for trust comes before the greeting, because nothing can be read from the phone
         // until then.
         s.phoneNeedsTrust = true;
       },
       expect(K::of(NotchCase::needsYou), "Unlock your iPhone", "Then tap Trust on it")},
      {"carry before any progress",
       [](RunState& s) {
         s.stage = Stage::carry;
         // The report already gives the 40 clips, but without progress the fraction is 0 and the
         // time left is missing from the detail.
         s.report = reportOf(40, 40);
       },
       expect(K::carrying(0), "Carrying 40 clips", "2 copies")},
      {"carry with time left",
       [](RunState& s) {
         s.stage = Stage::carry;
         s.report = reportOf(40, 40);
         // 425 of 1000 bytes give the fraction 0.425, and 240 seconds are written as 4 minutes.
         s.progress = progressOf(425, 1000, 240);
       },
       expect(K::carrying(0.425), "Carrying 40 clips", "4 min left \u00B7 2 copies")},
      {"paused carry: no time left that stands still",
       [](RunState& s) {
         s.stage = Stage::carry;
         s.report = reportOf(40, 40);
         s.progress = progressOf(425, 1000, 240);
         // The progress is the same as in the row above, so the fraction stays, but the time is
         // dropped: it would stand still for as long as the pause lasts.
         s.paused = true;
       },
       expect(K::carrying(0.425), "Carrying 40 clips", "2 copies")},
      {"carry past its total, and one copy",
       [](RunState& s) {
         s.stage = Stage::carry;
         s.copyCount = 1;
         // 1500 of 1000 would be 1.5, so the fraction is capped at 1. There is no report in this
         // row, which is why the title counts 0 clips.
         s.progress = progressOf(1500, 1000);
       },
       expect(K::carrying(1), "Carrying 0 clips", "1 copy")},
      {"carry of an empty or negative total",
       [](RunState& s) {
         s.stage = Stage::carry;
         // Dividing 10 by -5 would give -2, so a total that isn't positive has to lead to 0.
         s.progress = progressOf(10, -5, 0);
       },
       expect(K::carrying(0), "Carrying 0 clips", "2 copies")},
      {"catching up, whatever the counts",
       [](RunState& s) {
         s.stage = Stage::carry;
         s.report = reportOf(40, 40);
         // A catch-up replaces the whole title, so the 40 clips of the report aren't mentioned.
         s.catchingUp = 2;
       },
       expect(K::carrying(0), "Catching up a copy", "2 copies")},
      {"locked phone during the recount",
       [](RunState& s) {
         s.card.reset();
         s.phoneName = "P";
         s.stage = Stage::recount;
         // The lock wins over the recount, which would otherwise show its own text, since the
         // phone can't be read on until somebody unlocks it.
         s.phoneLocked = true;
       },
       expect(K::of(NotchCase::needsYou), "Keep your iPhone unlocked",
              "I paused. I'll pick up where I stopped")},
      {"recount", [](RunState& s) { s.stage = Stage::recount; },
       expect(K::carrying(1), "Last step", "Counting the card again")},
      {"done without a summary", [](RunState& s) { s.stage = Stage::done; }, std::nullopt},
      {"clear card",
       [](RunState& s) {
         s.stage = Stage::done;
         s.summary = notchSummaryOf(RunVerdict::clearCard(2));
       },
       expect(K::stamp({V::clearCard, 2}), "24 clips, 2 copies", "Card untouched")},
      {"clear phone",
       [](RunState& s) {
         s.card.reset();
         s.phoneName = "P";
         s.stage = Stage::done;
         // The verdict is the same kind as for a card; the phone in the state is what turns it
         // into the clearPhone stamp. One file and one copy also check both singular words.
         s.summary = notchSummaryOf(RunVerdict::clearCard(1), 1);
       },
       expect(K::stamp({V::clearPhone, 1}), "1 item, 1 copy", "Nothing on your iPhone changed")},
      {"partial, copy 2 waits",
       [](RunState& s) {
         s.stage = Stage::done;
         s.summary = notchSummaryOf(RunVerdict::partial(1, 2));
         s.summary->verifiedCopies = {1};
         // The waiting copy is looked up among the destinations by number, so 2 gives Blue, while
         // the verified list decides which copy the detail calls safe.
         s.summary->waitingCopies = {2};
       },
       expect(K::of(NotchCase::waiting), "Waiting for Blue", "Copy 1 is safe \u00B7 keep the card",
              "1 of 2")},
      {"partial, copy 1 waits and copy 2 is the safe one",
       [](RunState& s) {
         s.stage = Stage::done;
         s.summary = notchSummaryOf(RunVerdict::partial(1, 2));
         s.summary->verifiedCopies = {2};
         // The mirror image of the row above. It would fail if the text simply took copy 1 as the
         // safe one.
         s.summary->waitingCopies = {1};
       },
       expect(K::of(NotchCase::waiting), "Waiting for Red", "Copy 2 is safe \u00B7 keep the card",
              "1 of 2")},
      {"partial, the waiting copy is none of the destinations",
       [](RunState& s) {
         s.stage = Stage::done;
         s.summary = notchSummaryOf(RunVerdict::partial(1, 2));
         // No destination has number 7, so the title falls back to "your other drive". The row
         // names no verified copy either, and the detail then speaks of copy 1.
         s.summary->waitingCopies = {7};
       },
       expect(K::of(NotchCase::waiting), "Waiting for your other drive",
              "Copy 1 is safe \u00B7 keep the card", "1 of 2")},
      {"not safe",
       [](RunState& s) {
         s.stage = Stage::done;
         // The title is the sentence from the facts, not one made from this reason, so the two
         // don't need to agree here.
         s.summary = notchSummaryOf(RunVerdict::notSafe(NotSafeReason::cardChanged()));
       },
       expect(K::stamp({V::notSafe, 0}), "Some files didn't match.",
              "Keep the card \u00B7 click to see why")},
      {"blocked", [](RunState& s) { s.stage = Stage::blocked; },
       expect(K::of(NotchCase::needsYou), "Some files didn't match.", "Click to open Vessik")},
  };
  for (const Row& row : rows) {
    // Built anew for each row, so that no change carries over into the next one.
    RunState state = planState({"Red", "Blue"});
    row.change(state);
    EXPECT_EQ(notchState(state, sampleFacts), row.expected) << row.name;
  }
}

TEST(NotchState, AQuestionOtherThanGoNeedsTheUser) {
  RunState state = planState();
  NotchFacts asked = sampleFacts;
  // An open question about the clock needs an answer and replaces the greeting. The go question
  // further down doesn't, because the greeting's own click already stands for it.
  asked.currentQuestion = PlanApproval::Kind::clock;
  EXPECT_EQ(notchState(state, asked), expect(NotchState::Kind::of(NotchCase::needsYou),
                                             "GoPro needs you", "Click to answer in the plan"));
  asked.currentQuestion = PlanApproval::Kind::go;
  EXPECT_EQ(notchState(state, asked)->kind, NotchState::Kind::of(NotchCase::hello));
}

TEST(NotchState, StepKeysAndPayloadEquality) {
  using K = NotchState::Kind;
  using V = StampVerdict::Kind;
  // The key leaves out the fraction, so it stays the same during a whole carry. Stamps use their
  // wording instead, which gives card and phone runs different keys.
  EXPECT_EQ(K::carrying(0.1).stepKey(), "carrying");
  EXPECT_EQ(K::stamp({V::clearCard, 2}).stepKey(), "stamp-CLEAR TO FORMAT");
  EXPECT_EQ(K::stamp({V::clearPhone, 2}).stepKey(), "stamp-BACKED UP");
  EXPECT_EQ(K::stamp({V::partialPhone, 0}).stepKey(), "stamp-1 OF 2 COPIES");
  EXPECT_EQ(K::stamp({V::notSafePhone, 0}).stepKey(), "stamp-NOT SAFE YET");
  EXPECT_EQ(K::of(NotchCase::needsYou).stepKey(), "needsYou");
  // Equality is stricter than the key: two fractions of the same carry are different states, so a
  // change in progress can be noticed without counting as a new step.
  EXPECT_NE(K::carrying(0.1), K::carrying(0.9));
  EXPECT_NE(K::stamp({V::clearCard, 1}), K::stamp({V::clearCard, 2}));
  // Copies count for the clear verdicts only.
  EXPECT_EQ(K::stamp({V::notSafe, 1}), K::stamp({V::notSafe, 3}));
}

TEST(NotchState, ClosingHidesOneStepUntilTheNextCheckIn) {
  RunState state = planState({"Red", "Blue"});
  state.stage = Stage::carry;
  state.progress = progressOf(100, 1000);
  // Closing is remembered as the key of the step that was showing, not as a plain yes or no.
  state.notchClosedStep = "carrying";
  EXPECT_FALSE(visibleNotchState(state, sampleFacts));
  state.progress = progressOf(900, 1000);  // the same step a little further on
  EXPECT_FALSE(visibleNotchState(state, sampleFacts));
  // The state itself is still there; only the visible one is held back by the closed step.
  EXPECT_TRUE(notchState(state, sampleFacts));
  state.stage = Stage::done;
  state.summary = notchSummaryOf(RunVerdict::clearCard(2));
  // The closed step still says "carrying", but the key is now that of the stamp, so the pill comes
  // back without anyone clearing the field.
  ASSERT_TRUE(visibleNotchState(state, sampleFacts));
  state.notchClosedStep = "stamp-CLEAR TO FORMAT";
  EXPECT_FALSE(visibleNotchState(state, sampleFacts));
  state.notchClosedStep.reset();  // a new check-in clears it
  EXPECT_TRUE(visibleNotchState(state, sampleFacts));
}

TEST(VessikMenu, ListsTheStatusLinesAndTheLastFiveRunsNewestFirst) {
  // Turns the menu into one string per entry, with its kind in front, so that order, kind, title
  // and shortcut can be compared in one go.
  auto titles = [](const std::vector<MenuItem>& items) {
    std::vector<std::string> out;
    for (const MenuItem& item : items) {
      switch (item.kind) {
        case MenuItem::Kind::action:
          out.push_back("action " + item.title +
                        (item.shortcut.empty() ? "" : " " + item.shortcut));
          break;
        case MenuItem::Kind::text:
          // A run line without its date, which depends on the zone and locale.
          out.push_back("text " + (item.title.find(" clips") == std::string::npos
                                       ? item.title
                                       : item.title.substr(0, item.title.rfind(" \u00B7 "))));
          break;
        case MenuItem::Kind::separator:
          out.push_back("separator");
          break;
      }
    }
    return out;
  };
  const std::vector<std::string> bare = {
      "action Open Vessik", "action Sort a Folder\u2026",   "action Sorted Folders",
      "separator",          "action Settings\u2026 Ctrl+,", "action Quit Vessik Ctrl+Q"};
  std::vector<RunRecord> none;
  // An empty list leaves out the "Last runs" heading together with its separator. The menu is
  // given a pointer to the list, so the vector has to live through the call.
  EXPECT_EQ(titles(vessikMenu({false, std::nullopt, std::nullopt, &none})), bare);

  std::vector<RunRecord> runs;
  for (int i = 1; i <= 7; ++i) {
    RunRecord record;
    record.camera = "Cam" + std::to_string(i);
    // Run i has i - 1 clips, so Cam7 shows 6. Each date is one second after the one before, which
    // makes Cam7 the newest although it is added last; Cam1 and Cam2 fall outside the five.
    record.media = i - 1;
    record.date = Date{1.7e9 + i};
    record.verdict = RunVerdict::clearCard(2);
    runs.push_back(record);
  }
  // The menu joins the title and detail of this state with a dot into one line.
  NotchState notch = expect(NotchState::Kind::carrying(0.5), "Carrying 4 photos", "2 copies");
  const auto items = titles(vessikMenu({true, "Describing 3 files", notch, &runs}));
  const std::vector<std::string> expected = {"action Open Vessik",
                                             "action Sort a Folder\u2026",
                                             "action Sorted Folders",
                                             "text Using the demo kit's data, not yours",
                                             "text Describing 3 files",
                                             "text Carrying 4 photos \u00B7 2 copies",
                                             "separator",
                                             "text Last runs",
                                             "text Cam7 \u00B7 6 clips \u00B7 Clear To Format",
                                             "text Cam6 \u00B7 5 clips \u00B7 Clear To Format",
                                             "text Cam5 \u00B7 4 clips \u00B7 Clear To Format",
                                             "text Cam4 \u00B7 3 clips \u00B7 Clear To Format",
                                             "text Cam3 \u00B7 2 clips \u00B7 Clear To Format",
                                             "separator",
                                             "action Settings\u2026 Ctrl+,",
                                             "action Quit Vessik Ctrl+Q"};
  EXPECT_EQ(items, expected);
}

TEST(VessikMenu, RunLinesCountClipsAndNameTheVerdict) {
  // This local type hides the alias of the same name inside this test. The ids show what makes a
  // phone: "iphone:abc" turns Clear To Format into Backed Up, while "iphone" without the colon is
  // still treated as a card.
  struct NotchCase {
    int media;
    RunVerdict verdict;
    std::optional<std::string> cameraID;
    std::string start;
  } cases[] = {
      {1, RunVerdict::clearCard(2), std::nullopt, "GoPro \u00B7 1 clip \u00B7 Clear To Format"},
      {0, RunVerdict::clearCard(2), "iphone:abc", "GoPro \u00B7 0 clips \u00B7 Backed Up"},
      {24, RunVerdict::clearCard(2), "iphone", "GoPro \u00B7 24 clips \u00B7 Clear To Format"},
      {3, RunVerdict::partial(1, 2), std::nullopt, "GoPro \u00B7 3 clips \u00B7 1 Of 2 Copies"},
      {3, RunVerdict::notSafe(NotSafeReason::cardChanged()), std::nullopt,
       "GoPro \u00B7 3 clips \u00B7 Not Safe Yet"},
  };
  for (const NotchCase& c : cases) {
    RunRecord record;
    record.camera = "GoPro";
    record.media = c.media;
    record.verdict = c.verdict;
    record.cameraID = c.cameraID;
    // The moment lies in early May, so the year is 2024 in any time zone, and the check below
    // doesn't depend on where it runs.
    record.date = Date{1714731300};  // 2024-05-03T10:15:00Z
    const std::string line = runLine(record);
    // Only the start is compared, up to the separator before the date, because the date's form
    // changes with locale and zone.
    EXPECT_TRUE(line.starts_with(c.start + " \u00B7 ")) << line;
    EXPECT_NE(line.find("2024"), std::string::npos) << line;
  }
}

TEST(NotchPlacement, PicksTheNotchedScreenAndHangsFromItsTop) {
  // A screen is its full area, then the area left for windows, then the height of its notch. Here
  // a panel takes the top 32 of 1080, leaving 1048.
  const NotchScreen plain{{0, 0, 1920, 1080}, {0, 32, 1920, 1048}, 0};
  // This screen stands to the right of the plain one, so its x starts at 1920. Positions are in
  // the shared desktop space, not counted from each screen's own corner.
  const NotchScreen notched{{1920, 0, 1512, 982}, {1920, 38, 1512, 944}, 38};
  const auto carrying = std::optional(NotchCase::carrying);
  // hosted is the inset the pill was last set up for, with -1 for none. The last flag of a
  // placement is true when the new inset differs from it: -1 to 0 and 0 to 38 do, 0 to 0 doesn't.
  struct Row {
    const char* name;
    std::optional<NotchCase> kind;
    std::vector<NotchScreen> screens;
    int primary;
    bool active;
    double hosted;
    std::optional<NotchPlacement> expected;
  } rows[] = {
      {"no state", std::nullopt, {plain}, 0, false, -1, std::nullopt},
      {"app active", carrying, {plain}, 0, true, -1, std::nullopt},
      {"no screen", carrying, {}, -1, false, -1, std::nullopt},
      {"under the top panel, centred",
       carrying,
       {plain},
       0,
       false,
       -1,
       NotchPlacement{0, {810, 32, 300, 52}, 0, true}},
      {"same inset keeps the pill",
       std::optional(NotchCase::waiting),
       {plain},
       0,
       false,
       0,
       NotchPlacement{0, {795, 32, 330, 52}, 0, false}},
      {"the notched screen wins over the primary",
       std::optional(NotchCase::stamp),
       {plain, notched},
       0,
       false,
       0,
       NotchPlacement{1, {2486, 0, 380, 130}, 38, true}},
      {"hello is 300 wide",
       std::optional(NotchCase::hello),
       {plain},
       0,
       false,
       0,
       NotchPlacement{0, {810, 32, 300, 52}, 0, false}},
  };
  // The pill is centred: (1920 - 300) / 2 = 810, and 795 for the width of 330. On the second
  // screen it is 1920 + (1512 - 380) / 2 = 2486. A plain screen puts it below the panel at 32, a
  // notched one at the very top at 0. No state, an active app or no screen gives no placement.
  for (const Row& row : rows)
    EXPECT_EQ(placeNotch(row.kind, row.screens, row.primary, row.active, row.hosted), row.expected)
        << row.name;
}
