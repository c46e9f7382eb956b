// What the sort sheet, its plan card, rows and question card say: titles, the train, notes,
// buttons by state, and what a row's name field sends.

#include "Vessik/sortwords/sheet_words.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace vessik::app {
namespace {

// These tests pin the exact wording and numbers that the sort sheet shows for a given state. The
// fixture switches ICU's process-wide default locale to en_US before a test body and puts the
// earlier one back afterwards, so that a count reads "1,204" whatever machine runs the tests. Most
// tests push a table of cases through one function or a few that share an input. A SortState is
// that input for the title, the train, the buttons, the width and the message, so a change to the
// states can touch several tables at once.
class EnglishLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    before_ = icu::Locale::getDefault();
    // ICU calls return at once when the status they are given already holds an error, so it has to
    // start as U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  void TearDown() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(before_, status);
  }

 private:
  // Held by value from SetUp to TearDown. GoogleTest builds a new fixture object for each test, so
  // a saved locale never passes from one test to the next.
  icu::Locale before_;
};

using SheetWords = EnglishLocale;

TEST_F(SheetWords, ProgressTitleAndTrainFollowTheState) {
  struct Case {
    SortState state;
    bool stopping;
    std::string title;
    std::optional<double> train;
  };
  // While looking, the train is done / total: 3 of 10 gives 0.3. Once done reaches total the title
  // moves on to the repeats and quotes the total, and the train is capped, so 9 of 4 reads "4
  // files" and 1.0, not 2.25. Naming keeps a full train whatever its counts. Stopping changes the
  // title of a looking state but not that of a plan.
  const std::vector<Case> cases = {
      {SortState::finding(), false, "Finding the photos and clips in Trip", std::nullopt},
      {SortState::looking(3, 1204), false, "Looking inside Trip · 3 of 1,204", 3.0 / 1204},
      {SortState::looking(1204, 1204), false, "Checking for repeats and grouping 1,204 files", 1.0},
      // A total of 0: nothing to measure against, so the train shuttles.
      {SortState::looking(0, 0), false, "Checking for repeats and grouping 0 files", std::nullopt},
      {SortState::looking(9, 4), false, "Checking for repeats and grouping 4 files", 1.0},
      {SortState::naming(0, 0), false, "Naming the trips and groups", 1.0},
      {SortState::naming(2, 5), false, "Naming the trips and groups · 2 of 5", 1.0},
      {SortState::looking(3, 10), true, "Stopping · grouping what Vessik looked at", 0.3},
      {SortState::planning(), false, "Here's the plan for Trip", std::nullopt},
      {SortState::planning(), true, "Here's the plan for Trip", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sortProgressTitle(c.state, c.stopping, "Trip"), c.title);
    const auto train = sortTrainFraction(c.state);
    // Presence is compared first, and with ASSERT, because the next lines dereference both
    // optionals. A mismatch ends the whole test, so later cases don't run.
    ASSERT_EQ(train.has_value(), c.train.has_value()) << c.title;
    if (train) {
      EXPECT_DOUBLE_EQ(*train, *c.train) << c.title;
    }
  }
}

TEST_F(SheetWords, LeadNamesTheFolderOrSaysTheFolderWhenThereIsNone) {
  const std::string start =
      "Vessik looks inside each photo and clip on this computer and groups them by what's in "
      "them. Nothing in ";
  EXPECT_EQ(sortSheetLead("Trip 2024"), start + "Trip 2024 moves.");
  // An empty name must not leave a gap in the sentence, so the words "the folder" stand in.
  EXPECT_EQ(sortSheetLead(""), start + "the folder moves.");
}

TEST_F(SheetWords, ICloudNoteBeginsWithASpaceAndAgreesWithItsCount) {
  // The note is glued straight onto the sentence before it, which is why it carries its own
  // leading space and why a count of 0 gives an empty string and no stray space.
  EXPECT_EQ(iCloudNote(0), "");
  EXPECT_EQ(iCloudNote(1), " 1 is only in iCloud, so Vessik left it alone.");
  EXPECT_EQ(iCloudNote(1204), " 1,204 are only in iCloud, so Vessik left them alone.");
  EXPECT_EQ(workingNote(false, 0),
            "It keeps going if you close this. You'll find it on the Front Desk.");
  EXPECT_EQ(workingNote(true, 2),
            "Then you'll see how the files Vessik looked at would be grouped. 2 are only in "
            "iCloud, so Vessik left them alone.");
}

TEST_F(SheetWords, ButtonsByState) {
  using B = SortSheetButtons;
  struct Case {
    SortState state;
    bool stopping;
    std::optional<int> plan;
    bool question;
    B buttons;
  };
  // Stop is offered only while finding, looking or naming. The make button needs a plan and no
  // open question: a plan of 5 with a question shows "Not now" alone. The count on that button
  // stays ungrouped, 1200 and not 1,200, unlike the counts in the titles.
  const std::vector<Case> cases = {
      {SortState::finding(), false, {}, false, B{"Stop", true, "Keep working", {}}},
      {SortState::looking(1, 4), false, {}, false, B{"Stop", true, "Keep working", {}}},
      {SortState::naming(1, 4), false, {}, false, B{"Stop", true, "Keep working", {}}},
      {SortState::looking(1, 4), true, {}, false, B{"Stopping…", false, {}, {}}},
      {SortState::planning(), false, 1, false, B{{}, false, "Not now", "Make 1 collection"}},
      {SortState::planning(), false, 12, false, B{{}, false, "Not now", "Make 12 collections"}},
      {SortState::planning(), false, 1200, false, B{{}, false, "Not now", "Make 1200 collections"}},
      // The question first; and no plan, no make button.
      {SortState::planning(), false, 5, true, B{{}, false, "Not now", {}}},
      {SortState::planning(), false, {}, false, B{{}, false, "Not now", {}}},
      {SortState::stopped(3, 9), false, {}, false, B{{}, false, "Done", {}}},
      {SortState::failed("No."), false, {}, false, B{{}, false, "Done", {}}},
      {SortState::idle(), false, {}, false, B{{}, false, "Done", {}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sortSheetButtons(c.state, c.stopping, c.plan, c.question), c.buttons)
        << toJson(c.state).dump() << " stopping " << c.stopping;
  EXPECT_EQ(sortSheetWidth(SortState::planning()), 1080);
  EXPECT_EQ(sortSheetWidth(SortState::looking(1, 2)), 720);
  // The second argument matters only for a stopped state, with "Stopped." as its fallback. A
  // failure shows its own reason and idle shows nothing, even when a message is passed in.
  EXPECT_EQ(sortSheetMessage(SortState::stopped(1, 2), std::nullopt), "Stopped.");
  EXPECT_EQ(sortSheetMessage(SortState::stopped(1, 2), "Trip: stopped"), "Trip: stopped");
  EXPECT_EQ(sortSheetMessage(SortState::failed("I couldn't read Trip."), "x"),
            "I couldn't read Trip.");
  EXPECT_EQ(sortSheetMessage(SortState::idle(), "x"), "");
}

TEST_F(SheetWords, PlanCardSentences) {
  EXPECT_EQ(planSummary(1, 1, "Trip"), "1 photos and clips in Trip go into 1 collection.");
  // Files are grouped but collections are not, so one sentence holds both 2,345 and 1200.
  EXPECT_EQ(planSummary(2345, 1200, "Trip"),
            "2,345 photos and clips in Trip go into 1200 collections.");
  EXPECT_EQ(partialLine(1500, 12480, "Trip"),
            "You stopped at 1,500 of 12,480. Sort Trip again later and Vessik carries on with the "
            "rest.");
  EXPECT_EQ(sourceLabel(FootageCollection::Source::user), "Your name");
  EXPECT_EQ(sourceLabel(FootageCollection::Source::guess), "Vessik's guess");
  EXPECT_EQ(sourceLabel(FootageCollection::Source::files), "From the files");
}

TEST_F(SheetWords, RowsHideATripsDatesAndSendOnlyANewName) {
  struct Title {
    std::string id, name, shown;
  };
  // The cut needs both an id that begins with "trip-" and a capitalised month after a comma. An
  // earlier comma belongs to the name, so "Lisbon, Portugal" survives whole.
  const std::vector<Title> titles = {
      {"trip-2025-03-03", "Lisbon, Mar 3 to Mar 9", "Lisbon"},
      {"trip-2025-03-03", "Lisbon, Portugal, Mar 3 to Mar 9", "Lisbon, Portugal"},
      {"trip-2025-03-03", "Lisbon", "Lisbon"},
      // Only trips carry dates; a month-like word elsewhere stays.
      {"month-2025-03", "Odds, Mar 3 things", "Odds, Mar 3 things"},
      {"trip-x", "lisbon, mar 3", "lisbon, mar 3"},
      {"trip-x", "", ""},
      {"trip-x", "مراكش, Mar 3 to Mar 9", "مراكش"},
  };
  for (const Title& t : titles) EXPECT_EQ(shownTitle(t.id, t.name), t.shown) << t.name;

  struct Commit {
    std::string typed, shown;
    std::optional<std::string> sent;
  };
  // The typed text is trimmed before it is judged, and a no-break space counts as blank. What is
  // left is sent only if it is neither empty nor equal to the title already shown, so " Lisbon "
  // sends nothing.
  const std::vector<Commit> commits = {
      {"Porto", "Lisbon", "Porto"},
      {"  Porto\t", "Lisbon", "Porto"},
      {"", "Lisbon", std::nullopt},
      {" \t\u00a0", "Lisbon", std::nullopt},
      {"Lisbon", "Lisbon", std::nullopt},
      {" Lisbon ", "Lisbon", std::nullopt},
      {"🏖️ Porto", "Lisbon", "🏖️ Porto"},
  };
  for (const Commit& c : commits) EXPECT_EQ(committedName(c.typed, c.shown), c.sent) << c.typed;
}

TEST_F(SheetWords, SplitQuestionGroupsTheFilesButNeverTheButtons) {
  const SplitQuestion question{"month-all", "March 2025", 12480, 14, 3};
  EXPECT_EQ(splitQuestionSentence(question, "Trip"),
            "Almost all of Trip is March 2025 (12,480 files). How should Vessik split it?");
  EXPECT_EQ(splitMonthsLabel(1400), "Split into 1400 months");
  // One year would leave everything in a single group, so there is no label to offer.
  EXPECT_EQ(splitYearsLabel(1), std::nullopt);
  EXPECT_EQ(splitYearsLabel(2), "Split into 2 years");
  EXPECT_EQ(splitYearsLabel(1200), "Split into 1200 years");
}

}  // namespace
}  // namespace vessik::app
