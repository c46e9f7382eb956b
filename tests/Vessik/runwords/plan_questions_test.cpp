/*
 * Checks which question the plan puts to the user, its words and the answers offered.
 * openQuestions lists what is still unsettled, and currentQuestion picks the one to show, falling
 * back to the go question once nothing is open. Room questions depend on free space, which a
 * FakeInspector supplies by path, and on the drives and places set on the view. The view holds
 * pointers to the inspector and the volumes, so a test can change them between calls, but they
 * must outlive its use.
 */
#include "Vessik/runwords/plan_questions.hpp"

#include <gtest/gtest.h>

#include "Vessik/runwords/go_question.hpp"
#include "Vessik/runwords/room_question.hpp"
#include "run_fixtures.hpp"

using namespace vessik;
using namespace vessik::app;
using namespace vessik::app::test;

namespace {

using Kind = PlanApproval::Kind;

// Keeps the order of the options, so comparing the result also checks which answer is offered
// first.
std::vector<std::string> labels(const PlanApproval& question) {
  std::vector<std::string> out;
  for (const auto& option : question.options) out.push_back(option.label);
  return out;
}

// Reduces questions to their kinds, in order, for tests that care about the sequence and not the
// words.
std::vector<Kind> kinds(const std::vector<PlanApproval>& questions) {
  std::vector<Kind> out;
  for (const auto& question : questions) out.push_back(question.kind);
  return out;
}

// Builds a conflict over clips dated Jan 1, 2016. The batch date is set only together with a batch
// folder, so passing nullopt gives a card with no other clips to file them with. The check reads
// the conflict's own batchFolder because batch has been moved from by then.
ClockConflict clockOf(std::vector<std::string> files, std::optional<std::string> batch) {
  ClockConflict conflict;
  conflict.files = std::move(files);
  conflict.date = *parseIso8601("2016-01-01T00:00:00Z");
  conflict.batchFolder = std::move(batch);
  if (conflict.batchFolder) conflict.batchDate = *parseIso8601("2024-08-15T00:00:00Z");
  return conflict;
}

TEST(PlanQuestions, AskedInOrderOneAtATime) {
  RunState state = planState();
  RunView view{state};
  EXPECT_TRUE(openQuestions(view).empty());  // no report yet
  // Three questions are opened at once from here on, so the order found below comes from the code
  // and not from the order of these lines.
  state.report = reportOf(5, 5);
  state.nameQuestion = "Hero";
  state.report->clockConflict = clockOf({"DCIM/100/A.MP4"}, std::nullopt);
  state.camera = CardCamera{};
  state.camera->model = "HD9";
  state.camera->preset.make = "GoPro";
  state.cameraName = "Camera";
  state.cameraNameSuggestion = "Hero 9";
  // The go question is not in this list; currentQuestion adds it when the list has run out.
  EXPECT_EQ(kinds(openQuestions(view)),
            (std::vector<Kind>{Kind::name, Kind::cameraName, Kind::clock}));
  auto current = currentQuestion(view);
  ASSERT_TRUE(current);
  EXPECT_EQ(current->id(), "name");
  EXPECT_EQ(current->question, "Is this Hero?");
  EXPECT_EQ(labels(*current), (std::vector<std::string>{"Yes, it's Hero", "It's a different one"}));

  // Each answer is recorded in the state and closes just its own question, so the next one moves
  // up.
  state.nameQuestion.reset();
  current = currentQuestion(view);
  EXPECT_EQ(current->question, "Is this a Hero 9?");
  EXPECT_EQ(current->why,
            "Its files say HD9, GoPro's model code. I'd call it Hero 9. You can "
            "rename it any time under NAMES.");
  // The answer carries the suggested name itself, so acting on it needs no second look at the
  // suggestion.
  EXPECT_EQ(current->options[0].action, PlanApproval::Action{PlanApproval::RenameCamera{"Hero 9"}});
  EXPECT_EQ(labels(*current)[1], "Keep Camera");
  // The suggestion and the old name are both still there; the answered flag alone keeps the
  // question from coming back.
  state.cameraNameAnswered = true;
  EXPECT_EQ(currentQuestion(view)->kind, Kind::clock);
  // The conflict stays in the report. Choosing to keep the dates is what settles it, and with
  // nothing else open the go question follows.
  state.keepsClockDates = true;
  EXPECT_EQ(currentQuestion(view)->kind, Kind::go);
  // Outside the plan and blocked stages there is no card.
  state.stage = Stage::carry;
  EXPECT_EQ(currentQuestion(view), std::nullopt);
}

TEST(PlanQuestions, ClockAndUndatedWordsFollowTheCount) {
  RunState state = planState();
  state.report = reportOf(5, 5);
  RunView view{state};
  state.report->clockConflict = clockOf({"DCIM/100/A.MP4"}, std::nullopt);
  auto one = openQuestions(view).at(0);
  EXPECT_EQ(one.question,
            "1 clip is dated Jan 1, 2016, the date cameras start from when their "
            "clock isn't set.");
  // Only the file name is listed, without the card's folders.
  EXPECT_EQ(one.items, (std::vector<std::string>{"A.MP4"}));
  // No batch folder was given, so there is no offer to file the clip with others.
  EXPECT_EQ(labels(one), (std::vector<std::string>{"Use today's date", "Keep Jan 1, 2016"}));

  // The batch folder adds a recommended answer in first place, named from the batch date: August
  // 2024.
  state.report->clockConflict =
      clockOf({"DCIM/100/A.MP4", "DCIM/100/B.MP4", "C.MP4"}, "2024/2024-08-August");
  auto three = openQuestions(view).at(0);
  EXPECT_EQ(three.question,
            "3 clips are dated Jan 1, 2016, the date cameras start from when "
            "their clock isn't set.");
  EXPECT_EQ(three.why,
            "I recommend filing them with the card's other clips from August 2024: "
            "they were on the same card. Keep the date only if it's right.");
  EXPECT_EQ(three.items, (std::vector<std::string>{"A.MP4", "B.MP4", "C.MP4"}));
  EXPECT_EQ(labels(three), (std::vector<std::string>{"Put them with August 2024",
                                                     "Use today's date", "Keep Jan 1, 2016"}));

  // Any chosen clock date settles the clock question although its conflict is still in the report;
  // without it, the undated question would not be the first in the list.
  state.clockDate = Date{};
  state.report->dateConflict =
      DateConflict{{"DCIM/X.MOV"}, {"2024/2024-05-May"}, "2024/2024-08-August", Date{}};
  auto undated = openQuestions(view).at(0);
  EXPECT_EQ(undated.question,
            "1 clip has no capture date, so its file date would file it apart "
            "from the rest.");
  EXPECT_EQ(undated.why, "I recommend August 2024, with the rest of the card.");
  EXPECT_EQ(labels(undated),
            (std::vector<std::string>{"Put it with August 2024", "Use the file date"}));
  // The second file changes more than the noun: "has", "its" and "it" in the question and "date"
  // in the answer all turn plural.
  state.report->dateConflict->files.push_back("Y.MOV");
  undated = openQuestions(view).at(0);
  EXPECT_EQ(undated.question,
            "2 clips have no capture date, so their file dates would file them "
            "apart from the rest.");
  EXPECT_EQ(labels(undated)[1], "Use the file dates");
}

TEST(PlanQuestions, Relink) {
  RunState state = planState();
  state.report = reportOf(5, 5);
  RunView view{state};
  MountedVolume drive;
  drive.url = "/media/T7";
  drive.name = "T7";
  // The drive question comes from the view, not from the report, and is shown ahead of the go
  // question. Its number, 2, becomes "Copy 2" and its name, Blue, is the saved drive being asked
  // about.
  view.driveQuestion = DriveQuestion{2, "Blue", drive};
  auto question = currentQuestion(view);
  EXPECT_EQ(question->question, "Is T7 your Blue?");
  EXPECT_EQ(question->why,
            "It looks like your Copy 2 drive, renamed or reformatted. Its files "
            "stay where they are.");
  EXPECT_EQ(labels(*question),
            (std::vector<std::string>{"Yes, use T7 as Copy 2", "Choose another drive"}));
}

TEST(PlanQuestions, StoppedCard) {
  RunState state = planState();
  state.stage = Stage::blocked;
  state.blockedError = RunProblem{"notEnoughSpace", "No room."};
  RunView view{state};
  // The stopped card doesn't word itself: this callback returns its question and its reason as a
  // pair.
  view.stoppedWords = [] { return std::make_pair(std::string("Stopped."), std::string("Why.")); };
  EXPECT_EQ(currentQuestion(view), std::nullopt);  // no report: no card at all
  state.report = reportOf(5, 5);
  // Needed bytes are kept by copy number, counted from 1. Copy 1 needs 1000 bytes, 1050 with the
  // margin, so 5000 free is enough and the room question stays away.
  state.report->neededBytes = {{1, 1000}};
  FakeInspector inspector;
  inspector.free = {{"/media/red", 5000}};
  view.inspector = &inspector;
  // The space problem has gone: the stopped card.
  auto stopped = currentQuestion(view);
  EXPECT_EQ(stopped->kind, Kind::stopped);
  EXPECT_EQ(stopped->question, "Stopped.");
  EXPECT_EQ(stopped->why, "Why.");
  EXPECT_EQ(labels(*stopped), (std::vector<std::string>{"Back to the plan"}));
  // Without a card there is no plan to return to, so the one answer leads to the desk instead.
  state.card.reset();
  EXPECT_EQ(labels(*currentQuestion(view)), (std::vector<std::string>{"Back to the desk"}));
  // Still no room: the room question instead.
  inspector.free["/media/red"] = 10;
  EXPECT_EQ(currentQuestion(view)->kind, Kind::space);
}

TEST(PlanQuestions, SecondCopyChoicesLeaveOutTheFirstCopy) {
  RunState state = planState();
  RunView view{state};
  // The trailing slash must not hide that this is the folder the first copy already uses.
  view.copyChoices = {{"Red again", "/media/red/"}, {"Blue", "/media/blue"}};
  EXPECT_EQ(secondCopyChoices(view), (std::vector<CopyTarget>{{"Blue", "/media/blue"}}));
  state.targets.clear();
  // With no first copy there can be no second, however many places are on offer.
  EXPECT_TRUE(secondCopyChoices(view).empty());
}

// Places are told apart by their drive: a drive mounted at the first copy's folder while that
// copy's own drive is away is a place of its own, the first copy's drive itself never is.
TEST(PlanQuestions, SecondCopyChoicesGoByTheDrive) {
  RunState state = planState();
  state.targets.front().volumeUUID = "U-RED";
  RunView view{state};
  // The two share label, folder and drive name; only the drive's id tells them apart.
  const CopyTarget itself{"Red", "/media/red", "U-RED", "Red"};
  const CopyTarget stranger{"Red", "/media/red", "U-OTHER", "Red"};
  view.copyChoices = {itself, stranger};
  EXPECT_EQ(secondCopyChoices(view), (std::vector<CopyTarget>{stranger}));
}

// A stranger drive labelled like a saved copy and mounted at its folder is never that copy: its
// free space says nothing of the copy's room. The copy's own drive is checked as ever.
TEST(RoomQuestion, AStrangerAtASavedCopysFolderHasNoRoomToCount) {
  RunState state = planState();
  state.targets.front().volumeUUID = "U-RED";
  state.report = reportOf(5, 5);
  // The need is far above the 10 bytes free at that folder, so no question below can only mean
  // that the free space was not counted.
  state.report->neededBytes = {{1, 1'000'000'000}};
  FakeInspector inspector;
  inspector.free = {{"/media/red", 10}};
  std::vector<MountedVolume> volumes(1);
  volumes[0].url = "/media/red";
  volumes[0].name = "Red";
  volumes[0].uuid = "U-OTHER";
  RunView view{state};
  view.inspector = &inspector;
  view.volumes = &volumes;
  EXPECT_EQ(roomQuestion(view, *state.report), std::nullopt);
  // Same folder, name and free space as before: only the id now matches the saved copy, and that
  // is enough to raise the question.
  volumes[0].uuid = "U-RED";
  const auto question = roomQuestion(view, *state.report);
  ASSERT_TRUE(question);
  EXPECT_EQ(question->question,
            "Red has 10 bytes free, and this card needs 1.0 GB. Where should Copy 1 go?");
}

TEST(RoomQuestion, RoomCheck) {
  RunState state = planState();
  RunView view{state};
  FakeInspector inspector;
  view.inspector = &inspector;
  // Free space that can't be read counts as fitting: 0 bytes are reported, with the third flag set
  // to say the figure is unknown.
  EXPECT_EQ(roomCheck(view, "/media/red", 1000), (RoomCheck{true, 0, true, false}));
  // The margin is a twentieth of the need: 1000 + 50 = 1050. One byte less, as in the next step,
  // no longer fits.
  inspector.free["/media/red"] = 1050;  // exactly the need with its margin
  EXPECT_TRUE(roomCheck(view, "/media/red", 1000).fits);
  inspector.free["/media/red"] = 1049;
  EXPECT_EQ(roomCheck(view, "/media/red", 1000), (RoomCheck{false, 1049, false, false}));
  // This computer's disk keeps 10 GB on a 500 GB disk, a tenth of a 64 GB one.
  inspector.free["/home/me/Videos/Vessik"] = 10'000'001'050;
  inspector.total["/home/me/Videos/Vessik"] = 500'000'000'000;
  EXPECT_TRUE(roomCheck(view, "/home/me/Videos/Vessik", 1000).fits);
  inspector.free["/home/me/Videos/Vessik"] = 10'000'001'049;
  EXPECT_EQ(roomCheck(view, "/home/me/Videos/Vessik", 1000),
            (RoomCheck{false, 10'000'001'049, false, true}));
  // The permission lifts the floor: the same free space that just failed now passes, as it is well
  // over the 1050 bytes needed.
  state.allowLowSpaceOnThisMac = true;
  EXPECT_TRUE(roomCheck(view, "/home/me/Videos/Vessik", 1000).fits);
  // The floor is the smaller of 10 GB and a tenth of the disk, and 10 GB when the disk's size is
  // unknown.
  EXPECT_EQ(internalFloor(64'000'000'000), 6'400'000'000);
  EXPECT_EQ(internalFloor(std::nullopt), 10'000'000'000);
  // A need too large to add a margin to stays at the largest value; wrapping round to a negative
  // number would make any drive seem roomy.
  EXPECT_EQ(neededWithMargin(std::numeric_limits<std::int64_t>::max()),
            std::numeric_limits<std::int64_t>::max());
}

TEST(RoomQuestion, SuggestsTheRoomiestFreePlace) {
  RunState state = planState({"Red", "Blue"});
  state.report = reportOf(5, 5);
  // With the margin each copy needs 1.05 GB, so Red's 5 GB will do and Blue's 500 MB makes copy 2
  // the one to ask about.
  state.report->neededBytes = {{1, 1'000'000'000}, {2, 1'000'000'000}};
  FakeInspector inspector;
  // The huge place has the most room but is never among the copy choices, so it must not turn up
  // in the answers. Gold, offered below, has no figure here: its space is unknown.
  inspector.free = {{"/media/red", 5'000'000'000},
                    {"/media/blue", 500'000'000},
                    {"/media/green", 2'000'000'000},
                    {"/media/huge", 900'000'000'000}};
  RunView view{state};
  view.inspector = &inspector;
  // The red drive is in use: never suggested, even with room.
  view.copyChoices = {{"Red", "/media/red/"}, {"Green", "/media/green"}, {"Gold", "/media/gold"}};
  auto question = roomQuestion(view, *state.report);
  ASSERT_TRUE(question);
  EXPECT_EQ(question->question,
            "Blue has 500 MB free, and this card needs 1.0 GB. Where should "
            "Copy 2 go?");
  EXPECT_EQ(question->why, "I recommend Green: it has room for all of it.");
  EXPECT_EQ(labels(*question),
            (std::vector<std::string>{"Use Green instead (2.0 GB free)",
                                      "Leave the second copy out", "Choose a folder\u2026"}));
  // The answer names the copy to replace as well as the place to use, so copy 1 stays where it is.
  const PlanApproval::Action useGreen = PlanApproval::UseInstead{2, {"Green", "/media/green"}};
  EXPECT_EQ(question->options[0].action, useGreen);

  // A copy short of bytes, nothing else roomy: never "Copy here anyway".
  view.copyChoices.clear();
  question = roomQuestion(view, *state.report);
  EXPECT_EQ(question->why,
            "No other place here has room. Plug in a bigger drive, or pick a "
            "folder that has space.");
  EXPECT_EQ(labels(*question),
            (std::vector<std::string>{"Leave the second copy out", "Choose a folder\u2026"}));
  // The need is worked out afresh on each call, so freeing space on the drive is enough to end the
  // question.
  inspector.free["/media/blue"] = 5'000'000'000;
  EXPECT_EQ(roomQuestion(view, *state.report), std::nullopt);
  // A waiting copy is never the problem copy.
  inspector.free["/media/blue"] = 5;
  state.preflight = preflightOf(state, {2});
  EXPECT_EQ(roomQuestion(view, *state.report), std::nullopt);
}

TEST(RoomQuestion, AnUnplacedFolderOutsideTheDrivesKeepsThisComputersFloor) {
  RunState state = planState();
  state.report = reportOf(5, 5);
  state.report->neededBytes = {{1, 1'000'000'000}};
  FakeInspector inspector;
  // Red's 10 bytes make copy 1 the problem. Either other place would hold the 1.05 GB needed if no
  // floor applied.
  inspector.free = {
      {"/media/red", 10}, {"/srv/nas", 5'000'000'000}, {"/media/blue", 4'000'000'000}};
  inspector.unplaced = {"/srv/nas", "/media/blue"};
  RunView view{state};
  view.inspector = &inspector;
  // The inspector can't place either folder, so these roots decide: Blue lies under /media and
  // counts as a drive, the other doesn't.
  view.removableRoots = {"/media"};
  view.copyChoices = {{"NAS", "/srv/nas"}, {"Blue", "/media/blue"}};
  // The larger place is taken for this computer's disk, which must keep 10 GB: only Blue is roomy.
  auto question = roomQuestion(view, *state.report);
  ASSERT_TRUE(question);
  EXPECT_EQ(question->why, "I recommend Blue: it has room for all of it.");
}

TEST(RoomQuestion, BelowThisComputersFloor) {
  RunState state = planState();
  state.targets = {{"This computer", "/home/me/Videos/Vessik"}};
  state.report = reportOf(5, 5);
  // The sum includes the margin: 40 GB needs 42 GB, and 50 - 42 leaves the 8.0 GB named in the
  // question. That is under the 10 GB floor of a 500 GB disk.
  state.report->neededBytes = {{1, 40'000'000'000}};
  FakeInspector inspector;
  inspector.free = {{"/home/me/Videos/Vessik", 50'000'000'000}};
  inspector.total = {{"/home/me/Videos/Vessik", 500'000'000'000}};
  RunView view{state};
  view.inspector = &inspector;
  auto question = roomQuestion(view, *state.report);
  ASSERT_TRUE(question);
  EXPECT_EQ(question->question,
            "Copying 40 GB here would leave this computer with 8.0 GB free. "
            "Under 10 GB, the system can slow down and updates can fail. "
            "Where should Copy 1 go?");
  EXPECT_EQ(question->why,
            "No drive here has room. You can still copy here; just free up space "
            "soon.");
  // The files themselves fit and only the floor is broken, so copying anyway is offered here,
  // unlike on a drive that is short of bytes. With a single copy there is no second one to leave
  // out.
  EXPECT_EQ(labels(*question), (std::vector<std::string>{"Copy here anyway, leaving 8.0 GB free",
                                                         "Choose a folder\u2026"}));
}

TEST(GoQuestion, Cases) {
  RunState state = planState();
  state.targets.clear();
  RunView view{state};
  PlanReport report = reportOf(10, 4);
  EXPECT_EQ(goQuestion(view, report).why, "Pick a drive in TO.");
  state = planState({"Red", "Blue"});
  // Both copies wait for their drives, so there is nowhere to write and the question comes without
  // any answer to press.
  state.preflight = preflightOf(state, {1, 2});
  auto go = goQuestion(view, report);
  EXPECT_EQ(go.question, "Where should the clips go?");
  EXPECT_EQ(go.why, "Plug in Red and Blue to start.");
  EXPECT_TRUE(go.options.empty());

  state.preflight.reset();
  // The size quoted is the larger need, 3.0 GB, not the 5 GB total: it stands for what goes to one
  // copy.
  report.neededBytes = {{1, 3'000'000'000}, {2, 2'000'000'000}};
  state.report = report;
  go = goQuestion(view, report);
  EXPECT_EQ(go.question, "Ready to carry 4 clips, 3.0 GB, to Red and Blue, filed by month?");
  EXPECT_EQ(go.why, "Each copy is checked against the card. Nothing is deleted.");
  EXPECT_EQ(labels(go), (std::vector<std::string>{"Carry 4 clips"}));
  // With nothing new the same step becomes a check, and the count moves from the clips to copy to
  // all 10 found.
  report.wouldCopy = 0;
  state.report = report;
  go = goQuestion(view, report);
  EXPECT_EQ(go.question, "Ready to check all 10 clips against Red and Blue?");
  EXPECT_EQ(labels(go), (std::vector<std::string>{"Check 10 clips"}));

  // The state still holds the report with 10 clips, so the empty options show that the report
  // passed in is the one that counts.
  report.media = 0;
  EXPECT_TRUE(goQuestion(view, report).options.empty());
  state.phoneName = "Phone";
  go = goQuestion(view, report);
  EXPECT_EQ(go.question, "I don't see any photos on this iPhone yet.");
  // A phone with nothing on it can be read again; a card in the same position gets no answers.
  EXPECT_EQ(labels(go), (std::vector<std::string>{"Read it again"}));
}

TEST(GoQuestion, OneCopyOffersASecond) {
  RunState state = planState();
  RunView view{state};
  // Red is the first copy itself, so Blue is the place suggested for the second.
  view.copyChoices = {{"Red", "/media/red"}, {"Blue", "/media/blue"}};
  state.report = reportOf(3, 3);
  auto go = goQuestion(view, *state.report);
  EXPECT_EQ(go.why,
            "One checked copy is enough for the stamp. Nothing is deleted. A second copy "
            "on Blue would protect you if Red fails.");
  // The plain carry stays first, so the second copy remains an offer and not a condition.
  EXPECT_EQ(labels(go),
            (std::vector<std::string>{"Carry 3 clips", "Add Blue as a second copy, then carry"}));
}

}  // namespace
