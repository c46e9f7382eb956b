/*
 * Pins the sentences that describe a copy plan and its outcome: check lines with their tones,
 * warnings, notes, the plan sentence, the button title and the recap. A test fills a RunState from
 * the fixtures, looks at it through a RunView and compares exact text. The view follows the state,
 * so fields changed after the view was made show up in the next call. Within a test the fields
 * build up, and an expectation often depends on what earlier steps left set, so steps can't be
 * reordered freely. Free space comes from a FakeInspector that the view reaches by pointer.
 */
#include "Vessik/runwords/plan_checks.hpp"

#include <gtest/gtest.h>

#include "Vessik/runwords/plan_notes.hpp"
#include "Vessik/runwords/plan_recap.hpp"
#include "run_fixtures.hpp"

using namespace vessik;
using namespace vessik::app;
using namespace vessik::app::test;

namespace {

using CheckTone = PlanCheck::Tone;

// Drops the tones but keeps the order, which the tests rely on when they read lines by index or
// from the back.
std::vector<std::string> texts(const std::vector<PlanCheck>& checks) {
  std::vector<std::string> out;
  for (const auto& check : checks) out.push_back(check.text);
  return out;
}

TEST(PlanChecks, LinksThatLeadOffTheCardAreNamedAsNotCopied) {
  struct Case {
    std::vector<std::string> links;
    std::string line;  // "" for none
  };
  const std::vector<Case> cases{
      {{}, ""},
      {{"DCIM/100CANON/KEY.JPG"},
       "DCIM/100CANON/KEY.JPG is a link that leads off the card; it isn't copied"},
      {{"DCIM/100CANON/KEY.JPG", "DCIM/101CANON"},
       "2 links lead off the card (DCIM/100CANON/KEY.JPG, …); they aren't copied"},
  };
  // Each case gets a fresh state, so links from one can't leak into the next.
  for (const Case& c : cases) {
    RunState state = planState({"Red"});
    state.report = reportOf(12, 0);
    state.report->linksOutside = c.links;
    RunView view{state};
    std::vector<std::string> warnings;
    // Gathers only the warnings that mention a link, so whatever else the plan reports can't upset
    // the comparison.
    for (const PlanCheck& check : planChecks(view))
      if (check.tone == CheckTone::warn && check.text.find("link") != std::string::npos)
        warnings.push_back(check.text);
    // No links must give an empty list, not a list holding one empty string.
    EXPECT_EQ(warnings,
              c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
  }
}

TEST(PlanChecks, CardRun) {
  RunState state = planState({"Red", "Blue"});
  RunView view{state};
  // Without a report there is nothing to check yet, even with two copies set.
  EXPECT_TRUE(planChecks(view).empty());
  // 12 clips with 8 still to copy leaves 12 - 8 = 4, the number the "already safe" line reports.
  state.report = reportOf(12, 8);
  // The keys are copy numbers counted from 1 in the order of the targets: 1 is Red, 2 is Blue.
  state.report->neededBytes = {{1, 4'000'000'000}, {2, 4'000'000'000}};
  state.report->helpersSkipped = 3;
  // Three gaps go in but the expected list names only the first two; 60 to 61 gets no line. A gap
  // whose ends are equal reads as a single clip.
  state.report->clipGaps = {{42, 42, 4}, {50, 52, 4}, {60, 61, 4}};
  // Three places are named and the rest counted: five in, so "A, B and C and 2 more".
  state.report->places = {{"A", 5}, {"B", 4}, {"C", 3}, {"D", 2}, {"E", 1}};
  // Marks copy 2, Blue, as waiting for its drive. That drops its room line and leaves only Red in
  // the "Nothing on" line.
  state.preflight = preflightOf(state, {2});
  // Only the line with the done role comes back as a check; the user's "yes" doesn't.
  state.planChat = {{1, PlanChatLine::Role::user, "yes", false},
                    {2, PlanChatLine::Role::done, "Filed with August 2024", false}};
  FakeInspector inspector;
  // Red is short, with 1.0 GB for 4.0 GB. Blue would have room, but it is waiting, so its figure
  // must not appear.
  inspector.free = {{"/media/red", 1'000'000'000}, {"/media/blue", 9'000'000'000}};
  view.inspector = &inspector;
  const std::vector<PlanCheck> expected{
      // A copy short of room reports its numbers as a warning; the waiting copy gets none.
      {CheckTone::warn, "Room on Red: needs 4.0 GB, has 1.0 GB"},
      {CheckTone::ok, "4 clips already safe, checked again at the end"},
      {CheckTone::ok, "Nothing on Red is replaced; a name that's taken gets a number"},
      {CheckTone::info, "3 camera preview files stay on the card; the camera makes them again"},
      {CheckTone::info, "Shot in A, B and C and 2 more, from GPS read on this computer"},
      {CheckTone::warn, "Clip 0042 isn't on the card"},
      {CheckTone::warn, "Clips 0050 to 0052 aren't on the card"},
      {CheckTone::warn, "Blue isn't plugged in. I'll copy to Red and catch it up later."},
      {CheckTone::ok, "Filed with August 2024"},
  };
  // Compares the whole list, so an extra line, another order or a changed tone fails as well as a
  // changed word.
  EXPECT_EQ(planChecks(view), expected);

  // Every copy waiting for its drive: no line names an empty list of drives.
  state.preflight = preflightOf(state, {1, 2});
  // With no drive left to name, joining an empty list into the sentence would leave two spaces
  // after "on", which is what the first search looks for.
  for (const std::string& text : texts(planChecks(view))) {
    EXPECT_EQ(text.find("Nothing on  "), std::string::npos) << text;
    EXPECT_EQ(text.find("Room on"), std::string::npos) << text;
  }
  // The report is still set here, so it is the lack of targets that empties the list.
  state.targets.clear();
  EXPECT_TRUE(planChecks(view).empty());
}

TEST(PlanChecks, TheRoomLineWarnsOnlyWhenTheCopyIsShort) {
  struct Case {
    std::int64_t free;
    CheckTone tone;
  };
  // The edge is inclusive: exactly 4,000,000,000 bytes free is enough for 4,000,000,000 needed,
  // and one byte less warns.
  for (const Case& c : {Case{4'000'000'001, CheckTone::ok}, Case{4'000'000'000, CheckTone::ok},
                        Case{3'999'999'999, CheckTone::warn}, Case{0, CheckTone::warn}}) {
    RunState state = planState({"Red"});
    state.report = reportOf(12, 12);
    state.report->neededBytes = {{1, 4'000'000'000}};
    FakeInspector inspector;
    inspector.free = {{"/media/red", c.free}};
    RunView view{state};
    view.inspector = &inspector;
    const std::vector<PlanCheck> checks = planChecks(view);
    // Stops the test before checks[0] would read from an empty vector.
    ASSERT_FALSE(checks.empty());
    // rfind with position 0 is a prefix test. The free amount after "has " differs from case to
    // case, so it is left out.
    EXPECT_EQ(checks[0].text.rfind("Room on Red: needs 4.0 GB, has ", 0), 0u) << checks[0].text;
    EXPECT_EQ(checks[0].tone, c.tone) << c.free;
  }
}

TEST(PlanChecks, CamerasOnTheCard) {
  RunState state = planState();
  state.report = reportOf(2, 2);
  state.camera = CardCamera{};
  state.camera->isFusion = true;
  state.camera->keepsNames = true;
  state.camera->preset.make = "GoPro";
  // Two other cameras besides the card's own one make the "3 cameras" expected further down.
  state.camera->others = {FolderCamera{}, FolderCamera{}};
  // isFusion and the other cameras are both set, yet under asShot the line about pairing front and
  // back comes last.
  state.layout = FolderLayout::asShot;
  RunView view{state};
  auto lines = texts(planChecks(view));
  EXPECT_EQ(lines.back(),
            "A Fusion card keeps its camera folders and names, so Fusion Studio "
            "can pair front and back");
  // isFusion stays set, but outside asShot that line gives way to the one that counts cameras.
  state.layout = FolderLayout::month;
  EXPECT_EQ(texts(planChecks(view)).back(), "Clips from 3 cameras, each filed as its own");
  // With no other cameras left, the line is built from the preset's make and keepsNames.
  state.camera->others.clear();
  EXPECT_EQ(texts(planChecks(view)).back(), "GoPro clips keep their own names and folders");
  // One copy and another place to go: the second-copy line comes last.
  view.copyChoices = {{"Blue", "/media/blue"}};
  EXPECT_EQ(texts(planChecks(view)).back(),
            "One copy. A second on another drive protects you if this one fails");
}

TEST(PlanChecks, PhoneRunEndsWithICloud) {
  RunState state = planState();
  // Setting a phone name changes the wording: clips become items, and the closing line is about
  // what stays in iCloud.
  state.phoneName = "Phone";
  state.report = reportOf(3, 3);
  RunView view{state};
  EXPECT_EQ(texts(planChecks(view)).back(),
            "Only what's on this iPhone; photos kept only in iCloud stay there");
  // The same counter that a card run words as camera preview files is worded as edit files on a
  // phone.
  state.report->helpersSkipped = 1;
  state.report->alreadySafe = 2;
  auto lines = texts(planChecks(view));
  EXPECT_EQ(lines[0], "2 items already safe, found by fingerprint");
  EXPECT_EQ(lines[2], "1 edit file stays on your iPhone; the edited photo is copied");
}

TEST(PlanNotes, WarningsAndNotes) {
  RunState state = planState({"Red", "Blue"});
  RunView view{state};
  // Warnings, like checks, need a report first.
  EXPECT_TRUE(planWarnings(view).empty());
  state.report = reportOf(3, 3);
  state.preflight = preflightOf(state, {2});
  // The group holds copy numbers, so {1, 2} puts Red and Blue on one disk. Both warnings are
  // expected, the unplugged drive first.
  state.report->sameDiskGroups = {{1, 2}};
  EXPECT_EQ(
      planWarnings(view),
      (std::vector<std::string>{"Blue isn't plugged in. I'll copy to Red and catch it up later.",
                                "Red and Blue are on the same drive, so they count as one copy."}));
  // Assigning a new state clears the report, preflight and groups from above; the view keeps
  // looking at the same object.
  state = planState();
  state.report = reportOf(3, 3);
  state.preflight = preflightOf(state, {1});
  EXPECT_TRUE(planWarnings(view).empty());  // nothing live to copy to

  state.camera = CardCamera{};
  state.camera->fusionOnly = "front";
  // Three undated clips and no fallback date: the note says they are filed by file date.
  state.report->dateFallbacks = {"a", "b", "c"};
  EXPECT_EQ(planNotes(view), (std::vector<std::string>{
                                 "Front lens only. The back clips are on the Fusion's other card.",
                                 "3 clips have no capture date, so they're filed by their file "
                                 "dates."}));
  state.camera.reset();
  // Once a fallback date is chosen, the note says instead that undated clips go with the rest.
  state.fallbackDate = Date{};
  state.report->dateFallbacks = {"a"};
  EXPECT_EQ(planNotes(view),
            (std::vector<std::string>{"1 clip with no capture date goes with the rest."}));
  // While the undated question is open, no note.
  state.fallbackDate.reset();
  // dateFallbacks still holds "a", so it is the open conflict that silences the note.
  state.report->dateConflict = DateConflict{{"a"}, {}, "2024", Date{}};
  EXPECT_TRUE(planNotes(view).empty());
}

TEST(PlanNotes, RoomLeftOnThisComputer) {
  RunState state = planState();
  // The target ends in a slash and thisComputerFolder doesn't; the note must still take them for
  // the same folder.
  state.targets = {{"This computer", "/home/me/Videos/Vessik/"}};
  state.report = reportOf(3, 3);
  state.report->neededBytes = {{1, 60'000'000'000}};
  FakeInspector inspector;
  // 60 GB needed with 50 GB free would leave minus 10 GB, so the note stops at 0 bytes.
  inspector.free = {{"/home/me/Videos/Vessik", 50'000'000'000}};
  RunView view{state};
  view.inspector = &inspector;
  view.thisComputerFolder = "/home/me/Videos/Vessik";
  EXPECT_EQ(planNotes(view),
            (std::vector<std::string>{"This computer will have 0 bytes free after this."}));
  state.targets = {{"Red", "/media/red"}};
  // A single free byte on Red brings no note, because the note is only about copies on this
  // computer.
  inspector.free["/media/red"] = 1;
  EXPECT_TRUE(planNotes(view).empty());
}

TEST(PlanNotes, LaggingCopy) {
  RunState state = planState();
  RunView view{state};
  EXPECT_EQ(parityFillLine(view), std::nullopt);
  // The first copy has the files and the second lacks them; 2,000,000 bytes reads as 2.0 MB.
  state.parityFill = ParityFill{{1, "Red", "/media/red"}, {2, "Blue", "/media/blue"}, 1, 2'000'000};
  EXPECT_EQ(parityFillLine(view),
            "Red has 1 file (2.0 MB) that Blue doesn't, from earlier runs. Copying them adds only "
            "what's missing, each checked against its card's fingerprint. Nothing is deleted.");
  // parityFill is still set, but the line goes away once catchingUp has a value.
  state.catchingUp = 2;
  EXPECT_EQ(parityFillLine(view), std::nullopt);
}

TEST(PlanRecap, SentenceButtonAndRecap) {
  RunState state = planState({"Red", "Blue"});
  RunView view{state};
  EXPECT_EQ(planSentence(view), "Reading the card.");
  EXPECT_EQ(carryButtonTitle(view), "Carry");
  // 8 clips with 5 to copy gives "5 clips" and 8 - 5 = 3 already safe.
  state.report = reportOf(8, 5);
  state.report->bytes = 7'000'000'000;
  // Blue is waiting, so the sentence names Red alone.
  state.preflight = preflightOf(state, {2});
  EXPECT_EQ(planSentence(view),
            "5 clips \u00b7 7.0 GB to Red. Filed by month \u00b7 3 already safe.");
  EXPECT_EQ(carryButtonTitle(view), "Carry 5 clips");
  // A camera record with nothing filled in turns the sentence into a question, and the button
  // title changes with it so that it answers that question.
  state.camera = CardCamera{};
  EXPECT_EQ(planSentence(view),
            "This card doesn't look like it came from a camera. Copy it anyway?");
  EXPECT_EQ(carryButtonTitle(view), "Copy it anyway");
  // Having nothing to copy wins over the question about the camera, which is still blank. The
  // button then counts all 8 clips, not the 0 to copy.
  state.report->wouldCopy = 0;
  EXPECT_EQ(carryButtonTitle(view), "Check 8 clips");
  EXPECT_EQ(planSentence(view),
            "Nothing new. I'll check all 8 clips against Red before I clear the card.");

  RunSummary summary;
  summary.media = 8;
  summary.copied = 5;
  summary.alreadyPresent = 3;
  state.summary = summary;
  // The unnamed folder is left out of the recap and the others are sorted: July comes before
  // August although it is given last.
  state.report->folders = {{"2024/2024-08-August", 4}, {"", 1}, {"2024/2024-07-July", 1}};
  EXPECT_EQ(planRecap(view),
            "Carried 5 clips to the copy in 2024/2024-07-July and "
            "2024/2024-08-August. 3 clips were already safe.");
  // With nothing copied and nothing already present, the recap falls back to what was checked and
  // names both verified copies.
  state.summary->verifiedCopies = {2, 1};
  state.summary->copied = 0;
  state.summary->alreadyPresent = 0;
  EXPECT_EQ(planRecap(view), "Checked 8 clips on Red and Blue.");

  state.phoneName = "Phone";
  EXPECT_EQ(carryButtonTitle(view), "Check 8 items");
}

TEST(PlanRecap, NamesArchiveAndUndated) {
  // The archive counts below expect English commas, as in "199,999".
  LocaleScope english("en_US");
  RunState state = planState();
  // The underscores at both ends are dropped for display, leaving "GP".
  state.prefix = "_GP_";
  RunView view{state};
  EXPECT_EQ(namesLine(view), std::make_pair(std::string("Prefix GP"), std::string()));
  state.layout = FolderLayout::asShot;
  EXPECT_EQ(namesLine(view),
            std::make_pair(std::string("Original names"), std::string("as the camera named them")));
  state.report = reportOf(2, 2);
  // The long first name is passed over for the short second one, and the folder part is cut off.
  state.report->examples = {{"a", "2024/x/GP-2024-08-15-10-00-00-0001-long-name.mp4", {}},
                            {"b", "2024/x/GP_0002.mp4", {}}};
  EXPECT_EQ(namesLine(view).second, "GP_0002.mp4");

  state.archive = ArchiveNote{"Red", ArchiveScan{}};
  // At 200,000 the count is worded as "more than"; one file fewer is given as an exact number.
  state.archive->scan.files = 200000;
  state.archive->scan.layout = ArchiveScan::Layout::byCamera;
  EXPECT_EQ(archiveNoteLine(view), "Red already has more than 200,000 files in camera folders.");
  state.archive->scan.files = 199999;
  EXPECT_EQ(archiveNoteLine(view), "Red already has 199,999 files in camera folders.");
  // The plan is still asShot while the archive is filed by camera, hence the warning.
  EXPECT_EQ(layoutMixWarning(view), "This will mix two layouts on Red.");
  // custom is the layout filed by camera, so it matches the archive and nothing would be mixed.
  state.layout = FolderLayout::custom;
  EXPECT_EQ(layoutMixWarning(view), std::nullopt);
  // The archive is still there; copiesSaved alone hides its note.
  state.copiesSaved = true;
  EXPECT_EQ(archiveNoteLine(view), std::nullopt);

  // Only the last part of each folder path is shown: "2024/2024-05-May" reads "2024-05-May".
  state.report->dateConflict = DateConflict{
      {"a", "b"}, {"2024/2024-05-May", "2024/2024-06-June"}, "2024/2024-08-August", Date{}};
  EXPECT_EQ(undatedLine(view),
            "2 clips have no capture date. By file date they'd go to "
            "2024-05-May and 2024-06-June, apart from the rest in "
            "2024-08-August.");
}

}  // namespace
