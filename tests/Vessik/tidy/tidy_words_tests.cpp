// The tidy model's state queries and words, as tables over plain states.

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <filesystem>
#include <memory>

#include "Vessik/foundation/store_file.hpp"
#include "Vessik/tidy/check_in_words.hpp"
#include "Vessik/tidy/tidy_frame.hpp"
#include "Vessik/tidy/tidy_recents.hpp"
#include "Vessik/tidy/tidy_refine.hpp"
#include "Vessik/tidy/tidy_state.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/log.hpp"

namespace vessik::app {
namespace {

// The date is 2024-05-03T10:15:00Z. With dated false the field stays empty, which is what makes a
// file count as undated.
TidyFile file(std::string rel, bool dated = true) {
  TidyFile f;
  f.rel = std::move(rel);
  if (dated) f.date = Date{1714731300.0};
  return f;
}

Shared<TidyScan> scanOf(std::vector<TidyFile> files) {
  auto scan = std::make_shared<TidyScan>();
  scan->root = "/media/u/CARD";
  scan->files = std::move(files);
  return Shared<TidyScan>(std::move(scan));
}

// The moves are default ones with no paths. Only their number and the plan's mode matter to the
// sentences and guards tested here.
Shared<TidyPlan> planOf(int moves, TidyMode mode) {
  auto plan = std::make_shared<TidyPlan>();
  plan->mode = mode;
  plan->moves.resize(static_cast<std::size_t>(moves));
  return Shared<TidyPlan>(std::move(plan));
}

// The place layout has no month folder, so its two rows are equal. Every other layout drops only
// the {month} part when numbers are asked for.
TEST(TidyTemplates, EachLayoutWithAndWithoutMonthNames) {
  struct Case {
    TidyLayout layout;
    bool numbers;
    const char* pattern;
  } cases[] = {
      {TidyLayout::month, false, "{yyyy}/{yyyy}-{mm}-{month}"},
      {TidyLayout::month, true, "{yyyy}/{yyyy}-{mm}"},
      {TidyLayout::day, false, "{yyyy}/{yyyy}-{mm}-{month}/{yyyy}-{mm}-{dd}"},
      {TidyLayout::day, true, "{yyyy}/{yyyy}-{mm}/{yyyy}-{mm}-{dd}"},
      {TidyLayout::dayPlace, false, "{yyyy}/{yyyy}-{mm}-{month}/{yyyy}-{mm}-{dd} {place}"},
      {TidyLayout::dayPlace, true, "{yyyy}/{yyyy}-{mm}/{yyyy}-{mm}-{dd} {place}"},
      {TidyLayout::camera, false, "{camera}/{yyyy}/{yyyy}-{mm}-{month}"},
      {TidyLayout::camera, true, "{camera}/{yyyy}/{yyyy}-{mm}"},
      {TidyLayout::place, false, "{yyyy}/{place}"},
      {TidyLayout::place, true, "{yyyy}/{place}"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(layoutTemplate(c.numbers, c.layout), c.pattern)
        << toString(c.layout) << " numbers " << c.numbers;
}

// An unanswered undated question reads as folder, so a plan can be made before the user replies.
// The month locale stays en_US_POSIX whatever the time zone is.
TEST(TidyOptionsOf, CarryTheChoicesAndAnswerUndatedByFolderWhileTheQuestionIsOpen) {
  TidyState state;
  TidyOptions fresh = options(state, "Europe/Paris", {{"Paris", "Home"}});
  EXPECT_EQ(fresh.pattern, "{yyyy}/{yyyy}-{mm}-{month}");
  EXPECT_EQ(fresh.undated, TidyOptions::Undated::folder);
  EXPECT_EQ(fresh.mode, TidyMode::copy);
  EXPECT_EQ(fresh.timeZone, "Europe/Paris");
  EXPECT_EQ(fresh.monthLocale, "en_US_POSIX");
  EXPECT_EQ(fresh.placeNames.at("Paris"), "Home");
  EXPECT_FALSE(fresh.keepNames);

  // Every choice is moved off its default here, so a field that options() failed to copy would
  // show up as the default value checked above.
  state.layout = TidyLayout::camera;
  state.monthNumbers = true;
  state.keepNames = true;
  state.prefixes = {{"GoPro HERO12", "GP"}};
  state.mode = TidyMode::inPlace;
  state.undated = TidyOptions::Undated::fileDate;
  TidyOptions chosen = options(state, "UTC", {});
  EXPECT_EQ(chosen.pattern, "{camera}/{yyyy}/{yyyy}-{mm}");
  EXPECT_TRUE(chosen.keepNames);
  EXPECT_EQ(chosen.prefixes, state.prefixes);
  EXPECT_EQ(chosen.mode, TidyMode::inPlace);
  EXPECT_EQ(chosen.undated, TidyOptions::Undated::fileDate);
}

// The lookup goes from the saved prefix to the preset's own. With gopro saved as HERO the answer
// is HERO, with nothing saved it is GPMP_, and an unknown or missing preset gives an empty string.
TEST(TidyPrefixFor, SavedPrefixBeforeThePresetsOwnAndNothingWithoutAPreset) {
  const std::map<std::string, std::string> saved = {{"gopro", "HERO"}};
  EXPECT_EQ(prefixFor(std::nullopt, saved), "");
  EXPECT_EQ(prefixFor(std::string("gopro"), saved), "HERO");
  EXPECT_EQ(prefixFor(std::string("gopro"), {}), "GPMP_");
  EXPECT_EQ(prefixFor(std::string("no-such-camera"), saved), "");
}

// Six means characters as a reader sees them, not bytes or code points. The accented e is three
// bytes and two code points but one character, so it and "clair" make six and both exclamation
// marks go. The thumb with its skin tone is eight bytes and still one character, so the five
// digits after it all fit. The literals are split after the last hex escape because a following c
// or digit would be read as part of it.
TEST(TidyCleanPrefix, KeepsNamesSafeAndSixCharactersLong) {
  struct Case {
    // The row with control characters passes its length of 6, since a plain literal would end at
    // the embedded null. A slash becomes a dash there, while control characters are dropped
    // without a replacement.
    std::string typed;
    std::string stored;
  } cases[] = {
      {"GP", "GP"},
      {"a/b", "a-b"},
      {std::string("a\0b\tc\x7f", 6), "abc"},
      {"ABCDEFGH", "ABCDEF"},
      {"e\xCC\x81"
       "clair!!",
       "e\xCC\x81"
       "clair"},  // a combining accent stays with its letter
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"
       "12345",
       "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"
       "12345"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(cleanPrefix(c.typed), c.stored) << c.typed;
}

// Several rows set more than one condition at once, to fix which one wins when they compete for
// the single line.
TEST(TidyStageLine, EveryStageAndCondition) {
  struct Case {
    const char* name;
    std::function<void(TidyState&)> setUp;
    const char* line;
  } cases[] = {
      {"idle", [](TidyState&) {}, ""},
      {"checkIn",
       [](TidyState& s) {
         s.stage = TidyStage::checkIn;
         s.sourceName = "CARD";
       },
       "Just looking. Nothing changes in CARD."},
      {"checkIn without source", [](TidyState& s) { s.stage = TidyStage::checkIn; },
       "Just looking. Nothing changes in ."},
      {"plan, one undated",
       [](TidyState& s) {
         s.stage = TidyStage::plan;
         // One file of the two has no date, and only that one is counted.
         s.scan = scanOf({file("a.jpg"), file("b.jpg", false)});
       },
       "1 files don't say when they were shot."},
      {"plan, answered, in place",
       [](TidyState& s) {
         s.stage = TidyStage::plan;
         s.scan = scanOf({file("b.jpg", false)});
         // With the question answered, the undated file no longer takes the line, and the mode
         // decides the words.
         s.undated = TidyOptions::Undated::folder;
         s.mode = TidyMode::inPlace;
       },
       "Moves only. I keep a log so you can undo."},
      {"plan, copy", [](TidyState& s) { s.stage = TidyStage::plan; },
       "Your originals stay where they are."},
      {"carry, paused",
       [](TidyState& s) {
         s.stage = TidyStage::carry;
         // Paused comes before the mode: without it this in-place carry would say that it is
         // moving and logging.
         s.paused = true;
         s.mode = TidyMode::inPlace;
       },
       "Paused. Nothing is half done."},
      {"carry, in place",
       [](TidyState& s) {
         s.stage = TidyStage::carry;
         s.mode = TidyMode::inPlace;
       },
       "Moving and logging each one."},
      {"carry, copy", [](TidyState& s) { s.stage = TidyStage::carry; },
       "Copying and checking each one."},
      {"handBack, undone with failures",
       [](TidyState& s) {
         s.stage = TidyStage::handBack;
         s.summary = TidySummary{};
         // A failure is recorded as well, yet the undo wins, because undoneCount is looked at
         // before the failed files.
         s.summary->failed["a.jpg"] = "not there any more";
         s.undoneCount = 3;
       },
       "Everything is back where it was."},
      {"handBack, failures",
       [](TidyState& s) {
         s.stage = TidyStage::handBack;
         s.summary = TidySummary{};
         s.summary->failed["a.jpg"] = "not there any more";
       },
       "A few files need a look."},
      {"handBack",
       [](TidyState& s) {
         s.stage = TidyStage::handBack;
         s.summary = TidySummary{};
       },
       "Every file is accounted for."},
  };
  for (const Case& c : cases) {
    // Each row starts from a default state, so nothing set by one row can leak into the next.
    TidyState state;
    c.setUp(state);
    EXPECT_EQ(stageLine(state), c.line) << c.name;
  }
}

// The mode comes from the plan and the layout from the state, so the two can disagree for a moment
// while a new plan is being made.
TEST(TidyPlanSentence, FollowsThePlansModeAndTheChosenLayout) {
  // The grouping in "1,234" follows the ICU default locale, which is shared by the whole process.
  // The old one is put back on the last line, so use EXPECT in between: a failing ASSERT would
  // return early and leave en_US set for later tests.
  const icu::Locale before = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("en_US"), status);
  TidyState state;
  state.sourceName = "Trip";
  // Without a plan there is nothing to count, so the sentence is empty.
  EXPECT_EQ(planSentence(state), "");
  state.plan = planOf(1, TidyMode::inPlace);
  state.mode = TidyMode::copy;  // the choice changed; the plan has not come back yet
  EXPECT_EQ(planSentence(state), "1 file in Trip move into folders by month.");
  // Zero takes the plural form, "0 files".
  state.plan = planOf(0, TidyMode::copy);
  state.layout = TidyLayout::dayPlace;
  EXPECT_EQ(planSentence(state),
            "0 files from Trip get copied into a new tidy folder, filed by day, named for the "
            "place.");
  state.plan = planOf(1234, TidyMode::copy);
  state.layout = TidyLayout::camera;
  EXPECT_EQ(planSentence(state),
            "1,234 files from Trip get copied into a new tidy folder, filed by camera.");
  icu::Locale::setDefault(before, status);
}

// One state is carried through the whole test, so the order of the blocks matters: later checks
// rely on the stage, scan, plan and answers set earlier.
TEST(TidyGuards, BusyCarryAndUndo) {
  TidyState state;
  EXPECT_FALSE(isBusy(state));
  for (TidyStage stage : {TidyStage::checkIn, TidyStage::carry}) {
    state.stage = stage;
    EXPECT_TRUE(isBusy(state));
  }
  state.stage = TidyStage::plan;
  state.refining = TidyRefining{};
  // In the plan stage nothing is busy by itself, so this shows that a working refine alone is
  // enough.
  state.refining->working = true;
  EXPECT_TRUE(isBusy(state));
  state.refining.reset();
  state.refineJobs = 1;  // a refine closed while its apply runs
  EXPECT_TRUE(isBusy(state));
  state.refineJobs = 0;

  // The only file has no date and no answer has been given. The plan is ready, but the open
  // question still blocks the carry until undated is set.
  state.scan = scanOf({file("a.jpg", false)});
  state.plan = planOf(1, TidyMode::copy);
  EXPECT_TRUE(needsUndatedAnswer(state));
  EXPECT_FALSE(canCarry(state));
  state.undated = TidyOptions::Undated::fileDate;
  EXPECT_TRUE(canCarry(state));
  // A plan is present and the question is answered, but a newer plan is being made, and carrying
  // the old one would not follow the latest choices.
  state.planning = true;
  EXPECT_FALSE(canCarry(state));

  state.stage = TidyStage::handBack;
  state.summary = TidySummary{};
  state.summary->mode = TidyMode::copy;
  state.summary->runId = "run";
  EXPECT_FALSE(canUndo(state));  // a copy never changed its source
  // From here the state can be undone. Each check below changes one field and, except for the
  // last, puts it back, so every refusal has a single cause.
  state.summary->mode = TidyMode::inPlace;
  EXPECT_TRUE(canUndo(state));
  state.undoing = true;
  EXPECT_FALSE(canUndo(state));
  state.undoing = false;
  state.refinesOpen = 1;  // undo would take back the refine, not the tidy
  EXPECT_FALSE(canUndo(state));
  state.refinesOpen = 0;
  // Once files have been taken back, the same run cannot be undone a second time.
  state.undoneCount = 4;
  EXPECT_FALSE(canUndo(state));

  // Three things must hold together: a source is set, the first flag is true and the second is
  // false. Each refusal here breaks one of them.
  EXPECT_FALSE(canReorganizeInPlace(TidyState{}, true, false));
  state.source = "/x";
  EXPECT_TRUE(canReorganizeInPlace(state, true, false));
  EXPECT_FALSE(canReorganizeInPlace(state, true, true));
  EXPECT_FALSE(canReorganizeInPlace(state, false, false));
}

// The target identifies an entry. Adding one puts it at the front and drops an older entry with
// the same target, so a folder shows once with its latest numbers.
TEST(TidyRecents, ATargetTidiedAgainMovesUpAndUndoMarksOnlyTheFirstMatch) {
  TidyRecent a{"/s/a", "/t/a", false, 3, 2, Date{1.0e9}, false};
  TidyRecent b{"/s/b", "/t/b", true, 5, 1, Date{1.1e9}, false};
  std::vector<TidyRecent> list = withRecent(withRecent({}, a), b);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].target, "/t/b");
  TidyRecent again = a;
  again.files = 9;
  // The list was b, a. Adding a again with 9 files gives a, b and still two entries.
  list = withRecent(list, again);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], again);
  EXPECT_EQ(list[1], b);

  // The result is empty when no entry has the target, so a caller can tell "nothing to mark" from
  // a changed list. Here /t/b is the second entry and the first must stay unmarked.
  auto marked = markedUndone(list, "/t/b");
  ASSERT_TRUE(marked);
  EXPECT_TRUE((*marked)[1].undone);
  EXPECT_FALSE((*marked)[0].undone);
  EXPECT_FALSE(markedUndone(list, "/t/none"));

  TidyPlan plan;
  plan.source = "/s/c";
  plan.target = "/s/c";
  plan.mode = TidyMode::inPlace;
  plan.foldersAfter = 4;
  TidySummary summary;
  summary.placed = 7;
  summary.alreadyThere = 2;
  // Files already in place count as tidied: 7 placed and 2 already there give 9. The folder count
  // comes from the plan's foldersAfter.
  const TidyRecent recent = recentOf(plan, summary, Date{1.2e9});
  EXPECT_EQ(recent, (TidyRecent{"/s/c", "/s/c", true, 9, 4, Date{1.2e9}, false}));
  EXPECT_EQ(tidiedNotice("Trip", TidyRecent{"", "", false, 1, 1, Date{}, false}),
            (TidyNotice{"Tidied Trip", "1 files are in 1 folders."}));
}

class TidiesFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs that happen at the same time out of each other's
    // folder.
    dir = std::filesystem::temp_directory_path() /
          ("tidies-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier run with the same process id would otherwise hand its
    // tidies.json to this test.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_F(TidiesFile, SavesPrettyAndLoadsWholeSeconds) {
  StoreFile file(dir / "tidies.json");
  // A missing file is an ordinary empty list and not an error, and loading must not create it.
  EXPECT_TRUE(loadRecents(file).empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "tidies.json"));  // nothing written on load
  std::vector<TidyRecent> list = {{"/s/a", "/t/a", true, 3, 2, Date{1714731300.75}, false}};
  ASSERT_TRUE(saveRecents(file, list));
  // The exact bytes are the format on disk: keys in alphabetical order, a space on both sides of
  // the colon, escaped slashes and no newline at the end. The 0.75 seconds are cut off, not
  // rounded up, so the date ends in 10:15:00.
  EXPECT_EQ(*readWholeFile(dir / "tidies.json"),
            "[\n  {\n    \"date\" : \"2024-05-03T10:15:00Z\",\n    \"files\" : 3,\n"
            "    \"folders\" : 2,\n    \"inPlace\" : true,\n    \"source\" : \"\\/s\\/a\",\n"
            "    \"target\" : \"\\/t\\/a\",\n    \"undone\" : false\n  }\n]");
  // A second StoreFile that did not do the saving has to get the list from the disk. The expected
  // date loses its fraction first, because the file never held it.
  StoreFile again(dir / "tidies.json");
  list[0].date = Date{1714731300.0};
  EXPECT_EQ(loadRecents(again), list);
}

// Records are not dropped one by one: a single bad record makes the whole list load as empty. The
// old text is kept under another name when the next save replaces it, so the user's records are
// not lost.
TEST_F(TidiesFile, OneBadRecordEmptiesTheListAndTheFileIsSetAsideAtTheNextSave) {
  // A valid record that the rows build on. The extra key row cuts off its closing brace to add
  // "more" before closing it again, and shows that unknown keys are accepted.
  const std::string good =
      R"({"date":"2024-05-03T10:15:00Z","files":1,"folders":1,"inPlace":false,)"
      R"("source":"/a","target":"/b","undone":false})";
  struct Case {
    const char* name;
    std::string text;
    std::size_t loaded;
  } cases[] = {
      {"empty array", "[]", 0},
      {"good", "[" + good + "]", 1},
      {"extra key", "[" + good.substr(0, good.size() - 1) + R"(,"more":1})" + "]", 1},
      {"missing undone",
       "[" + good +
           R"(,{"date":"2024-05-03T10:15:00Z","files":1,)"
           R"("folders":1,"inPlace":false,"source":"/a","target":"/c"}])",
       0},
      {"wrong type",
       "[" + std::string(R"({"date":"2024-05-03T10:15:00Z","files":"1",)"
                         R"("folders":1,"inPlace":false,"source":"/a",)"
                         R"("target":"/b","undone":false}])"),
       0},
      {"fractional seconds",
       "[" + std::string(R"({"date":"2024-05-03T10:15:00.5Z","files":1,"folders":1,)"
                         R"("inPlace":false,"source":"/a","target":"/b","undone":false}])"),
       0},
      {"not json", "[{", 0},
  };
  for (const Case& c : cases) {
    // Each row overwrites the file and opens it with a new StoreFile, so no row sees what an
    // earlier one found.
    writeFileAtomically(dir / "tidies.json", c.text);
    StoreFile file(dir / "tidies.json");
    EXPECT_EQ(loadRecents(file).size(), c.loaded) << c.name;
    // An empty result has two meanings. "[]" is a valid list with no entries, while every other
    // text that loads nothing marks the file as unusable.
    EXPECT_EQ(file.isUnusable(), c.loaded == 0 && c.text != "[]") << c.name;
  }
  // The file still holds the last row's "[{". It is loaded before the save, as loading is what
  // finds it unusable.
  StoreFile bad(dir / "tidies.json");
  ASSERT_TRUE(loadRecents(bad).empty());
  ASSERT_TRUE(saveRecents(bad, {{"/s", "/t", false, 1, 1, Date{1.0e9}, false}}));
  // The loop above only loads, so the one file set aside comes from this single save. The name has
  // a varying end, which is why only its start is compared.
  int asides = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().filename().string().starts_with("tidies.json.unreadable-")) ++asides;
  EXPECT_EQ(asides, 1);
}

TEST_F(TidiesFile, AnUnwritableStoreLogsAndReportsFailure) {
  std::vector<std::string> lines;
  // The sink holds a reference to the local lines, so it is reset before the first ASSERT, which
  // could otherwise return and leave a dangling reference behind.
  setLogSink([&](std::string_view line) { lines.emplace_back(line); });
  // An ordinary file takes the place of the parent folder, so creating the folder fails for every
  // user. Removing write permission would not stop a test that runs as root.
  writeFileAtomically(dir / "store", "a file where the folder must go");
  StoreFile file(dir / "store" / "tidies.json");
  EXPECT_FALSE(saveRecents(file, {{"/s", "/t", false, 1, 1, Date{1.0e9}, false}}));
  setLogSink({});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("could not save the tidies: ")) << lines[0];
}

}  // namespace
}  // namespace vessik::app

namespace vessik::app {
namespace {

// Day 0 is 2024-05-03 at 10:15 UTC and each day adds 86400 seconds, so day 2 falls on 5 May at the
// same time. In UTC every step lands on a new calendar day.
TidyFile dayFile(std::string rel, int day) {
  TidyFile f;
  f.rel = std::move(rel);
  f.date = Date{1714731300.0 + day * 86400.0};
  return f;
}

/// count files in folder spread over days days.
void addFiles(TidyScan& scan, const std::string& folder, int count, int days) {
  // Files take the days in turn: 60 files over 3 days get days 0, 1, 2, 0 and so on, which puts 20
  // on each. The names restart at f0 in every folder, so the folder is what keeps the paths apart.
  for (int i = 0; i < count; ++i)
    scan.files.push_back(
        dayFile(Tidy::joinPath(folder, "f" + std::to_string(i) + ".jpg"), i % days));
}

// A folder qualifies by its number of files or by fewer files spread over enough days. The results
// go from most files to fewest, and folders with equal counts keep their order, so a comes before
// d.
TEST(TidyRefine, SplittableFoldersMostFilesFirstAndTheSuggestedFolder) {
  TidyScan scan;
  addFiles(scan, "2024/a", 60, 3);   // worth it: 60 files over 3 days
  addFiles(scan, "2024/b", 300, 1);  // worth it: 300 files
  addFiles(scan, "2024/c", 299, 2);  // not: 299 files over 2 days
  addFiles(scan, "2024/d", 60, 3);   // as many as a: stays after it
  const auto worth = splittableFolders(scan, "UTC");
  ASSERT_EQ(worth.size(), 3u);
  EXPECT_EQ(worth[0], (SplittableFolder{"2024/b", 300, 1}));
  EXPECT_EQ(worth[1], (SplittableFolder{"2024/a", 60, 3}));
  EXPECT_EQ(worth[2].folder, "2024/d");
  // When some folders are worth splitting, the first of them is suggested.
  EXPECT_EQ(suggestedRefineFolder(scan, worth), std::optional<std::string>("2024/b"));

  // With folders this small the suggestion falls back to the one with the most files. Here y and z
  // tie at 7 and the earlier one wins. A scan without files suggests nothing.
  TidyScan small;
  addFiles(small, "x", 5, 1);
  addFiles(small, "y", 7, 1);
  addFiles(small, "z", 7, 1);
  EXPECT_EQ(suggestedRefineFolder(small, splittableFolders(small, "UTC")),
            std::optional<std::string>("y"));
  EXPECT_EQ(suggestedRefineFolder(TidyScan{}, {}), std::nullopt);
}

// Only files directly in the folder count. The first collection also lists a file from 2024/b, but
// one match is enough to include it.
TEST(TidyRefine, CollectionsOfAFolderAreThoseHoldingOneOfItsOwnFiles) {
  TidyScan scan;
  scan.files = {dayFile("2024/a/1.jpg", 0), dayFile("2024/a/deeper/2.jpg", 0),
                dayFile("2024/b/3.jpg", 0)};
  FootageCollection direct("one", "One", "ONE", FootageCollection::Source::files,
                           {"2024/b/3.jpg", "2024/a/1.jpg"});
  // Its only file lies one folder further down, so it does not concern 2024/a itself.
  FootageCollection deeper("two", "Two", "TWO", FootageCollection::Source::files,
                           {"2024/a/deeper/2.jpg"});
  // The path steps out of the root with "..", so it must not match although it ends in the same
  // words as a real file.
  FootageCollection outside("three", "Three", "THR", FootageCollection::Source::files,
                            {"../2024/a/1.jpg"});
  const auto concerned = refineCollections(scan, "2024/a", {direct, deeper, outside});
  ASSERT_EQ(concerned.size(), 1u);
  EXPECT_EQ(concerned[0].id, "one");
  EXPECT_TRUE(refineCollections(scan, "2024/c", {direct}).empty());

  ShootCollections first;
  first.folder = "b";
  first.collections = {deeper};
  ShootCollections second;
  second.folder = "a";
  second.collections = {direct, outside};
  // The records are given with b first, but the keys are taken in ascending order. So a's two
  // collections come first, in the order they were stored, and b's follows.
  const auto joined = joinedCollections({{"b", first}, {"a", second}});
  ASSERT_EQ(joined.size(), 3u);
  EXPECT_EQ(joined[0].id, "one");  // folder keys ascending, each record's order kept
  EXPECT_EQ(joined[1].id, "three");
  EXPECT_EQ(joined[2].id, "two");
}

TEST(TidyRefine, SplitsOptionsAndStates) {
  const std::pair<TidySplit, RefineBy::Kind> table[] = {
      {TidySplit::day, RefineBy::Kind::day},
      {TidySplit::dayPlace, RefineBy::Kind::dayAndPlace},
      {TidySplit::camera, RefineBy::Kind::camera},
      {TidySplit::place, RefineBy::Kind::place},
      {TidySplit::type, RefineBy::Kind::type},
      {TidySplit::collections, RefineBy::Kind::collections}};
  FootageCollection one("one", "One", "ONE", FootageCollection::Source::files, {"a.jpg"});
  for (const auto& [split, kind] : table) {
    const RefineBy by = refineBy(split, {one});
    EXPECT_EQ(by.kind, kind) << toString(split);
    // The collections are passed for every split, yet only the collections split keeps them. The
    // other five must come back with none.
    EXPECT_EQ(by.collections.size(), split == TidySplit::collections ? 1u : 0u);
  }
  // A refine takes only the time zone and the place names from outside. The rest is fixed, above
  // all the in-place mode, since it rearranges a folder that has already been tidied.
  const TidyOptions options = refineOptions("Europe/Rome", {{"Roma", "Home"}});
  EXPECT_EQ(options.pattern, "{yyyy}/{yyyy}-{mm}-{month}");
  EXPECT_TRUE(options.prefixes.empty());
  EXPECT_FALSE(options.keepNames);
  EXPECT_EQ(options.undated, TidyOptions::Undated::folder);
  EXPECT_EQ(options.mode, TidyMode::inPlace);
  EXPECT_EQ(options.timeZone, "Europe/Rome");
  EXPECT_EQ(options.placeNames.at("Roma"), "Home");

  // One object walks through the states in the order a user meets them. The name is worked out
  // from which fields are set: no scan is reading, a scan is choosing, and working on top of it is
  // applying.
  TidyRefining r;
  EXPECT_EQ(refiningStateName(r), "reading");
  r.scan = Shared<TidyScan>(std::make_shared<TidyScan>());
  EXPECT_EQ(refiningStateName(r), "choosing");
  r.working = true;
  EXPECT_EQ(refiningStateName(r), "applying");
  // working is still true here, so it is the finished summary that turns applying into undoing.
  // When working ends, the same summary means applied.
  r.done = TidySummary{};
  EXPECT_EQ(refiningStateName(r), "undoing");
  r.working = false;
  EXPECT_EQ(refiningStateName(r), "applied");
}

// Reuse skips a new scan, so it is allowed only when the old scan and plan still describe the
// folder exactly.
TEST(TidyRefine, TheTidyJustHandedBackIsReusedOnlyWhenEveryFileIsWhereThePlanSays) {
  // Builds a new state for each row that qualifies for reuse with root /t/a. Each refused row then
  // changes one thing, so the refusal has one cause.
  auto handedBack = [] {
    TidyState state;
    state.stage = TidyStage::handBack;
    state.scan = Shared<TidyScan>(std::make_shared<TidyScan>());
    auto plan = std::make_shared<TidyPlan>();
    plan->target = "/t/a";
    plan->mode = TidyMode::copy;
    state.plan = Shared<TidyPlan>(plan);
    state.summary = TidySummary{};
    return state;
  };
  struct Case {
    const char* name;
    std::function<void(TidyState&)> change;
    std::filesystem::path root;
    bool reused;
  } cases[] = {
      {"a copy into an empty folder", [](TidyState&) {}, "/t/a", true},
      {"the same folder written with a slash", [](TidyState&) {}, "/t/a/", true},
      {"another folder", [](TidyState&) {}, "/t/b", false},
      {"undone", [](TidyState& s) { s.undoneCount = 2; }, "/t/a", false},
      {"not handed back", [](TidyState& s) { s.stage = TidyStage::plan; }, "/t/a", false},
      {"a copy that found files there",
       [](TidyState& s) {
         auto plan = std::make_shared<TidyPlan>(*s.plan);
         // A copy that met files already in the target cannot be reused, while the in-place row
         // below can: there the source and the target are one folder, so the scan saw those files
         // too.
         plan->alreadyThere = {"x.jpg"};
         s.plan = Shared<TidyPlan>(plan);
       },
       "/t/a", false},
      {"in place with files already there",
       [](TidyState& s) {
         auto plan = std::make_shared<TidyPlan>(*s.plan);
         plan->alreadyThere = {"x.jpg"};
         plan->mode = TidyMode::inPlace;
         s.plan = Shared<TidyPlan>(plan);
       },
       "/t/a", true},
      {"a file failed", [](TidyState& s) { s.summary->failed["x.jpg"] = "not there any more"; },
       "/t/a", false},
  };
  for (const Case& c : cases) {
    TidyState state = handedBack();
    c.change(state);
    EXPECT_EQ(canReuseTidy(state, c.root), c.reused) << c.name;
  }
}

}  // namespace
}  // namespace vessik::app

namespace vessik::app {
namespace {

TEST(TidyFrame, ColumnWidthsByStageAndPeek) {
  struct Case {
    double width;
    TidyStage stage;
    bool peek;
    // The row may end up wider than the window. In carry at 1040, 840 is left after the folded
    // column; with shares 1, 3.9 and 1.45 the second column would get 132.3 and is raised to 150,
    // while the others keep 515.9 and 191.8. The sum is then 1057.7. A zero or negative width
    // leaves just the fixed and minimum widths.
    std::array<double, 4> widths;
  } cases[] = {
      {1240, TidyStage::checkIn, false, {586.2, 217.9, 217.9, 217.9}},
      {1240, TidyStage::checkIn, true, {586.2, 217.9, 217.9, 217.9}},
      {1240, TidyStage::plan, false, {200, 510.2, 340.1, 189.7}},
      {1240, TidyStage::plan, true, {305.6, 458.4, 305.6, 170.4}},
      {1240, TidyStage::handBack, false, {200, 176.3, 176.3, 687.5}},
      {1040, TidyStage::carry, false, {200, 150, 515.9, 191.8}},
      {0, TidyStage::plan, false, {200, 150, 150, 150}},
      {-50, TidyStage::idle, false, {150, 150, 150, 150}},
  };
  for (const Case& c : cases) {
    const auto widths = columnWidths(c.width, c.stage, c.peek);
    // The table is rounded to one decimal, hence the tolerance of half a tenth.
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_NEAR(widths[i], c.widths[i], 0.05)
          << c.width << " " << toString(c.stage) << " peek " << c.peek << " column " << i + 1;
  }
}

// The third step's label depends on the stage and the mode: Preview while planning, Move while
// carrying in place, and Carry after a copy. Steps still ahead are drawn at 0.9, the current and
// passed ones in full.
TEST(TidyFrame, StepsAndTitle) {
  auto steps = tidySteps(TidyStage::carry, TidyMode::inPlace);
  EXPECT_EQ(steps[0], (TidyStep{1, "Check in", false, true, 1.0}));
  EXPECT_EQ(steps[1], (TidyStep{2, "Plan", false, true, 1.0}));
  EXPECT_EQ(steps[2], (TidyStep{3, "Move", true, false, 1.0}));
  EXPECT_EQ(steps[3], (TidyStep{4, "Hand back", false, false, 0.9}));
  EXPECT_EQ(tidySteps(TidyStage::plan, TidyMode::inPlace)[2].label, "Preview");
  EXPECT_EQ(tidySteps(TidyStage::handBack, TidyMode::copy)[2].label, "Carry");
  // Idle looks like check in: the first step is current although nothing has started, and it does
  // not count as passed.
  steps = tidySteps(TidyStage::idle, TidyMode::copy);
  EXPECT_TRUE(steps[0].current);
  EXPECT_EQ(steps[1].opacity, 0.9);
  EXPECT_FALSE(steps[0].passed);
  EXPECT_EQ(tidyTitle(""), "TIDY");
  // Upper case must work beyond ASCII, so the é becomes É. Without a name the separating dot is
  // left out too.
  EXPECT_EQ(tidyTitle("Trip é"), "TIDY \u00B7 TRIP \u00C9");
}

}  // namespace
}  // namespace vessik::app

namespace vessik::app {
namespace {

// Month names and digit grouping follow the process-wide ICU locale. TearDown also runs after a
// failed ASSERT, so later tests get the old locale back in any case.
class EnglishLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  void TearDown() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(before_, status);
  }
  // Set when the fixture is constructed, which is before SetUp changes the default. Reading it any
  // later would save en_US instead.
  icu::Locale before_ = icu::Locale::getDefault();
};

// An empty date makes an undated file. The counter runs on from the files to the skips, so the
// first skip after three files is s3.
TidyScan scanWith(std::vector<std::optional<double>> dates, std::vector<TidySkipReason> skips,
                  int cameras = 0) {
  TidyScan scan;
  scan.folders = 2;
  int i = 0;
  for (const auto& date : dates) {
    TidyFile f;
    f.rel = "f" + std::to_string(i++) + ".jpg";
    f.size = 1000;
    if (date) f.date = Date{*date};
    // i has already moved on, so the first file gets "Cam 1". With 8 cameras, 2 files have two
    // different ones and 16 files use each name twice. Zero cameras is checked first, as a
    // remainder by zero is undefined.
    if (cameras > 0) f.camera = "Cam " + std::to_string(i % cameras);
    scan.files.push_back(f);
  }
  for (TidySkipReason reason : skips) {
    TidySkip skip;
    skip.rel = "s" + std::to_string(i++);
    skip.reason = reason;
    scan.skipped.push_back(skip);
  }
  return scan;
}

// Noon on 1 March stays in March in every time zone, so the month checked below does not depend on
// where the test runs.
constexpr double mar2024 = 1709294400.0;  // 2024-03-01T12:00:00Z
constexpr double jun2025 = 1749297600.0;  // 2025-06-07T12:00:00Z

TEST_F(EnglishLocale, FindingsTilesRowsAndTheFoldedLines) {
  const TidyScan scan =
      scanWith({mar2024, jun2025, std::nullopt},
               {TidySkipReason::system, TidySkipReason::helper, TidySkipReason::system});
  const Findings f = findings(scan);
  ASSERT_EQ(f.tiles.size(), 3u);
  // The total of 6 is the 3 files plus the 3 skipped ones.
  EXPECT_EQ(f.tiles[0], (Finding{"", "6", "files in 2 folders", ""}));
  EXPECT_EQ(f.tiles[2], (Finding{"", "2024 to 2025", "by date taken", ""}));
  // Three skipped files make two rows, because the two system ones are counted together.
  ASSERT_EQ(f.skipped.size(), 2u);  // the table's order, not the scan's
  EXPECT_EQ(f.skipped[0].title, "Helper files");
  EXPECT_EQ(f.skipped[1], (Finding{"info.circle", "Camera bookkeeping", "Never footage", "2"}));
  EXPECT_EQ(f.undated, (Finding{"info.circle", "No date taken", "Nothing inside says when", "1"}));
  EXPECT_TRUE(f.cameras.empty());
  EXPECT_EQ(cameraCount(scan), "0 cameras");
  EXPECT_EQ(dateSpan(scan), std::optional<std::string>("Mar 2024 to Jun 2025"));

  const TidyScan undated = scanWith({std::nullopt, std::nullopt}, {});
  const Findings none = findings(undated);
  // With no dated file there is no span to show, so its tile is left out and two remain.
  EXPECT_EQ(none.tiles.size(), 2u);
  EXPECT_TRUE(none.skipped.empty());
  EXPECT_EQ(none.undated->count, "2");
  EXPECT_EQ(dateSpan(undated), std::nullopt);

  // Both dates fall in the same month, so the span shows it once and not as "Mar 2024 to Mar
  // 2024".
  const TidyScan oneMonth = scanWith({mar2024, mar2024 + 86400}, {}, 8);
  EXPECT_EQ(yearSpan(oneMonth), std::optional<std::string>("2024"));
  EXPECT_EQ(dateSpan(oneMonth), std::optional<std::string>("Mar 2024"));
  EXPECT_EQ(cameraCount(oneMonth), "2 cameras");
  const TidyScan many = scanWith(std::vector<std::optional<double>>(16, mar2024), {}, 8);
  // The scan has 8 different cameras, but the list stops at 6 entries.
  EXPECT_EQ(findings(many).cameras.size(), 6u);
  EXPECT_EQ(cameraCount(scanWith({mar2024}, {}, 1)), "1 camera");
}

TEST_F(EnglishLocale, PhaseAndVolumeLines) {
  TidyProgress progress;
  progress.phase = TidyProgress::Phase::reading;
  progress.done = 312;
  // Until the total is known the line shows only the running count and the last field is false.
  // Once it is set, the count becomes "312 of 1,204" and the field turns true.
  EXPECT_EQ(phaseLine(progress), (PhaseLine{"Reading dates and cameras", "312 files", false}));
  progress.total = 1204;
  EXPECT_EQ(phaseLine(progress), (PhaseLine{"Reading dates and cameras", "312 of 1,204", true}));
  progress.phase = TidyProgress::Phase::hashing;
  EXPECT_EQ(phaseLine(progress).name, "Checking for duplicates");
  // Sizes use decimal units: 2,500,000,000 bytes are 2.5 GB. Parts that are not known are left out
  // together with their dot, down to an empty line when nothing is known.
  EXPECT_EQ(volumeLine("CARD", "exFAT", 2'500'000'000), "CARD \u00B7 exFAT \u00B7 2.5 GB free");
  EXPECT_EQ(volumeLine("CARD", "exFAT", std::nullopt), "CARD \u00B7 exFAT");
  EXPECT_EQ(volumeLine(std::nullopt, std::nullopt, std::nullopt), "");
}

}  // namespace
}  // namespace vessik::app
