/*
 * Checks the wording and choices a plan is presented with: headline, caption, status, example
 * folders, layouts and place names. Tests set up a RunState, look at it through a RunView and
 * compare the exact result, so a changed word or comma fails here. The view follows the state it
 * was built on, so a test edits that state, or replaces it whole, and asks the same view again.
 * Edits pile up within a test, so a later step often also shows which of several conditions wins.
 */
#include "Vessik/runwords/plan_lines.hpp"

#include <gtest/gtest.h>

#include "Vessik/runwords/column_lines.hpp"
#include "Vessik/runwords/found_places.hpp"
#include "run_fixtures.hpp"

using namespace vessik;
using namespace vessik::app;
using namespace vessik::app::test;

namespace {

// A plan the engine refused before it stood says what stopped it, in the headline, the caption,
// the column's status and the check-in line, but only while no new plan is being read.
TEST(PlanLines, ARefusedPlanSaysWhyInsteadOfReadingTheCard) {
  LocaleScope english("en_US");
  RunState state = planState({"Red"});
  RunView view{state};
  // The headline goes by the problem's code: destinationOnCard gives "That copy is on the card
  // itself.", not the message stored beside it.
  state.blockedError = RunProblem{"destinationOnCard", "Copy 1 is on the card itself."};
  EXPECT_EQ(planSummary(view), "That copy is on the card itself.");
  EXPECT_EQ(planCaption(view), "Pick a drive or a folder on this computer.");
  EXPECT_EQ(planStatus(view), "Stopped before copying.");
  state.blockedError = RunProblem{"sourceMissing", "The card is gone."};
  EXPECT_EQ(planSummary(view), "The card went away.");

  // A new plan under way, or one that stands, speaks for itself.
  state.planning = true;
  // blockedError is still set here, so planning alone is what brings back the reading line.
  EXPECT_EQ(planSummary(view), "Reading the card.");
  state.planning = false;
  state.report = reportOf(10, 4);
  EXPECT_FALSE(planProblem(state));
  // Past the plan the hand back tells it.
  state.report.reset();
  // With the report gone and planning off, the stage is the one thing left that hides the problem.
  state.stage = Stage::blocked;
  EXPECT_FALSE(planProblem(state));
}

TEST(PlanLines, Headline) {
  LocaleScope english("en_US");
  RunState state = planState({"Red", "Blue"});
  state.targets.clear();
  RunView view{state};
  // No copies are chosen either, but a missing report comes first: the request to pick a place
  // waits until the card is read.
  EXPECT_EQ(planSummary(view), "Reading the card.");
  state.phoneName = "Phone";
  EXPECT_EQ(planSummary(view), "Reading your iPhone.");
  state.phoneName.reset();
  state.report = reportOf(10, 4);
  EXPECT_EQ(planSummary(view), "Pick where copies go.");

  // Replacing the state brings the copies back and drops earlier edits; the view needs no
  // rebuilding.
  state = planState({"Red", "Blue"});
  // reportOf takes the clips found, then how many would be copied: 1300 found, 1234 to carry.
  state.report = reportOf(1300, 1234);
  EXPECT_EQ(planSummary(view), "1,234 clips from Camera go to Red and Blue, filed by month.");
  state.cameraName = "Hero";
  state.layout = FolderLayout::dayTag;
  state.report->wouldCopy = 1;
  EXPECT_EQ(planSummary(view),
            "1 clip from Hero go to Red and Blue, filed by day, named for the shoot.");
  // Without a preflight a copy never waits; with it, only the plugged copy is named.
  state.report->wouldCopy = 0;
  EXPECT_EQ(planSummary(view), "Nothing new: all 1300 clips are already on Red and Blue.");
  // The listed numbers are the copies still waiting for their drive, so {2} leaves only Red to be
  // named.
  state.preflight = preflightOf(state, {2});
  EXPECT_EQ(planSummary(view), "Nothing new: all 1300 clips are already on Red.");
  state.preflight = preflightOf(state, {1, 2});
  EXPECT_EQ(planSummary(view), "Plug in Red and Blue to start.");
  state.preflight.reset();

  // A card that doesn't look like a camera's gets its line only with something to copy.
  state.camera = CardCamera{};
  // wouldCopy is still 0, so the unfamiliar camera goes unmentioned.
  EXPECT_EQ(planSummary(view), "Nothing new: all 1300 clips are already on Red and Blue.");
  state.report->wouldCopy = 3;
  EXPECT_EQ(planSummary(view),
            "This card doesn't look like it came from a camera. 3 clips would "
            "go to Red and Blue.");
  // wouldCopy is still 3, yet no media at all decides the headline before either the count or the
  // camera is looked at.
  state.report->media = 0;
  EXPECT_EQ(planSummary(view), "There's nothing to copy on this card.");
  state.phoneName = "Phone";
  EXPECT_EQ(planSummary(view), "I don't see any photos on this iPhone yet.");
}

TEST(PlanLines, Caption) {
  LocaleScope english("en_US");
  RunState state = planState();
  RunView view{state};
  EXPECT_EQ(planCaption(view), "Nothing on the card changes.");
  state.report = reportOf(3, 3);
  EXPECT_EQ(planCaption(view), "I checked the plan before you start.");
  state.nameQuestion = "Hero";
  // An open name question empties the caption.
  EXPECT_EQ(planCaption(view), "");
  state.phoneName = "Phone";
  state.layout = FolderLayout::place;
  // The name question is still open, so this also shows that the progress of reading places
  // outranks it.
  state.phonePlaces = PhonePlaces{1200, 3400};
  EXPECT_EQ(planCaption(view),
            "Reading where they were shot before I file by place: 1,200 of 3,400.");
}

TEST(PlanLines, LandingFoldersTakesTheTwoLargest) {
  RunState state = planState();
  RunView view{state};
  // Without a report the result is the empty default, not an error.
  EXPECT_EQ(landingFolders(view), LandingFolders{});
  state.report = reportOf(20, 20);
  state.report->landing = {{"a", 2, {}}, {"b", 5, {}}, {"c", 2, {}}, {"d", 5, {}}, {"e", 1, {}}};
  // The two folders of 5 tie and keep their order. The 3 counts the folders left over (a, c and
  // e), not the 5 clips in them.
  EXPECT_EQ(landingFolders(view), (LandingFolders{{{"b", 5}, {"d", 5}}, 3}));
  state.report->landing = {{"a", 2, {}}};
  EXPECT_EQ(landingFolders(view), (LandingFolders{{{"a", 2}}, 0}));
}

TEST(PlanLines, FiledExample) {
  RunState state = planState();
  state.cameraName = "Hero";
  state.shootTag = "  \t";
  RunView view{state};
  // With no report to give a date, the example is built from the view's own time, fixed here so
  // the result doesn't move with the clock.
  view.now = *parseIso8601("2024-08-15T10:00:00Z");
  EXPECT_EQ(filedExample(view, FolderLayout::month), "2024/2024-08-August");
  // As shot adds the card's folder, and without an example file there is none, so it equals the
  // month layout.
  EXPECT_EQ(filedExample(view, FolderLayout::asShot), "2024/2024-08-August");
  EXPECT_EQ(filedExample(view, FolderLayout::dayTag), "2024/2024-08-15 Shoot name");
  EXPECT_EQ(filedExample(view, FolderLayout::custom), "2024/Hero/2024-08");
  EXPECT_EQ(filedExample(view, FolderLayout::place), "2024/No location");
  state.monthStyle = MonthStyle::numbers;
  EXPECT_EQ(filedExample(view, FolderLayout::month), "2024/2024-08");

  // The plan's first date, its first example's card folder and its main place.
  state.monthStyle = MonthStyle::english;
  state.report = reportOf(3, 3);
  state.report->firstDate = *parseIso8601("2023-01-02T10:00:00Z");
  state.report->examples = {{"DCIM/100GOPRO/GX010001.MP4", "x", {}}};
  state.report->places = {{"Lisbon", 4}, {"Braga", 9}};
  RunHistory history;
  // The spaces around the new name are trimmed, so Braga, the place with the most clips (9 against
  // 4), shows as "Home".
  history.placeNames = {{"Braga", " Home "}};
  view.history = &history;
  EXPECT_EQ(filedExample(view, FolderLayout::asShot), "2023/2023-01-January/100GOPRO");
  EXPECT_EQ(filedExample(view, FolderLayout::place), "2023/Home");
}

TEST(PlanLines, LayoutChoices) {
  RunState state = planState();
  RunView view{state};
  // Keeping the card's own folders is the last choice for a card and is not offered for a phone.
  EXPECT_EQ(layoutChoices(view).back(), FolderLayout::asShot);
  state.phoneName = "Phone";
  EXPECT_EQ(layoutChoices(view),
            (std::vector<FolderLayout>{FolderLayout::month, FolderLayout::day, FolderLayout::dayTag,
                                       FolderLayout::custom, FolderLayout::place}));
}

TEST(FoundPlaces, OrderNamesAndRenames) {
  RunState state = planState();
  RunView view{state};
  EXPECT_TRUE(foundPlaces(view).empty());
  EXPECT_EQ(mainPlace(view), std::nullopt);
  state.report = reportOf(17, 17);
  state.report->places = {{"Porto", 4}, {"Lisbon", 4}, {"Braga", 9}, {"\u00c9vora", 4}};
  // Larger counts come first and ties go by name. The comparison is not a dictionary's: the
  // accented name lands after Porto.
  EXPECT_EQ(foundPlaces(view), (std::vector<std::pair<std::string, int>>{
                                   {"Braga", 9}, {"Lisbon", 4}, {"Porto", 4}, {"\u00c9vora", 4}}));
  RunHistory history;
  // A blank new name is ignored and Braga keeps its own; " Oporto " loses its spaces.
  history.placeNames = {{"Braga", "   "}, {"Porto", " Oporto "}};
  view.history = &history;
  EXPECT_EQ(mainPlace(view), "Braga");
  EXPECT_EQ(placeName(view, "Porto"), "Oporto");

  std::map<std::string, std::string> names{{"Porto", "Oporto"}};
  // Renaming a place to its own name, or to blanks, removes its entry. The result is a new map:
  // names still holds Porto for the checks after this.
  EXPECT_EQ(renamedPlaces(names, "Porto", "Porto"), (std::map<std::string, std::string>{}));
  EXPECT_EQ(renamedPlaces(names, "Porto", " \t "), (std::map<std::string, std::string>{}));
  EXPECT_EQ(renamedPlaces(names, "Braga", "  Home "),
            (std::map<std::string, std::string>{{"Braga", "Home"}, {"Porto", "Oporto"}}));
  EXPECT_EQ(renamedPlaces({}, "Braga", ""), (std::map<std::string, std::string>{}));
}

}  // namespace
