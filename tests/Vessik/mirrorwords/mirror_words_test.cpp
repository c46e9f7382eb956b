// The mirror's words over states made by hand: desk line, progress, the comparison's sentences,
// room, left-alone items, results, the drive choices, the assistant's facts and the plan left
// after an early end.
#include "Vessik/mirrorwords/mirror_words.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <map>

#include "Vessik/mirrorwords/drive_choices.hpp"
#include "Vessik/mirrorwords/drive_facts.hpp"
#include "Vessik/mirrorwords/plan_left.hpp"

using namespace vessik;
using namespace vessik::app;

namespace {

// The separator that deskLine and readingLine put before a trailing detail, with one space on each
// side. Expected strings append it, so those spaces count in the comparison.
const std::string dot = " \u00B7 ";

// Every test reads English digit grouping whatever the machine's locale.
class MirrorWords : public ::testing::Test {
 protected:
  // The default ICU locale belongs to the whole process, so the old one is saved before it is
  // replaced. With the steps swapped, en_US would be saved and would leak into later tests.
  void SetUp() override {
    UErrorCode status = U_ZERO_ERROR;
    saved_ = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  // Google Test calls this after a failed assertion too, so a failing test still gives the locale
  // back.
  void TearDown() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(saved_, status);
  }

 private:
  icu::Locale saved_;
};

// Names run f0.jpg, f1.jpg and so on: files("2024", 2) gives 2024/f0.jpg and 2024/f1.jpg, 1000
// bytes each. An empty folder gives bare names with no leading slash, as for files at a drive's
// root.
std::vector<MirrorFile> files(const std::string& folder, int count, std::int64_t size = 1000) {
  std::vector<MirrorFile> out;
  for (int i = 0; i < count; ++i)
    out.push_back(
        {folder + (folder.empty() ? "" : "/") + "f" + std::to_string(i) + ".jpg", size, {}});
  return out;
}

// What Alpha lacks sits in 2024 and what Beta lacks in 2023, so a swapped side shows up in the
// paths. The totals of 10 and 20 files are fixed and don't follow the missing counts. Ids 1 and 2
// are also the side numbers that roomLine and driveFacts take.
MirrorPlan planOf(int missingOnA, int missingOnB, std::int64_t size = 1000) {
  MirrorPlan plan;
  plan.a = {1, "Alpha", "/media/alpha"};
  plan.b = {2, "Beta", "/media/beta"};
  plan.missingOnA = files("2024", missingOnA, size);
  plan.missingOnB = files("2023", missingOnB, size);
  plan.filesOnA = 10;
  plan.filesOnB = 20;
  return plan;
}

// Both drives are picked and everything else keeps its default, so there is no plan, progress or
// summary yet. Labels and paths match planOf, which lets a test add a plan without the two
// disagreeing.
MirrorState chosen() {
  MirrorState state;
  state.first = CopyTarget{"Alpha", "/media/alpha"};
  state.second = CopyTarget{"Beta", "/media/beta"};
  return state;
}

// The lambda holds its own copy of the map, so it may outlive the temporary it was built from. A
// path not in the map gives nullopt, which stands for space that can't be told, not for a full
// drive. Paths must match as text.
FreeBytes freeMap(std::map<std::string, std::int64_t> free) {
  return [free](const std::filesystem::path& path) -> std::optional<std::int64_t> {
    auto it = free.find(path.string());
    if (it == free.end()) return std::nullopt;
    return it->second;
  };
}

}  // namespace

TEST_F(MirrorWords, DeskLineFollowsTheStage) {
  struct Case {
    const char* name;
    // Changes a fresh chosen() state, so no case inherits what an earlier one set.
    std::function<void(MirrorState&)> setUp;
    std::string line;
  } cases[] = {
      {"pick", [](MirrorState&) {}, "Mirror two drives\u2026"},
      {"comparing, 1 of 8 bytes read",
       [](MirrorState& s) {
         s.stage = MirrorStage::comparing;
         // 1 of 8 bytes is 12.5%, and the line expects 13%: the percentage is rounded, since
         // cutting it off would give 12%.
         s.reading = MirrorProgress{"Alpha", 1, 8, 0, 0};
       },
       "Comparing Alpha and Beta" + dot + "13%"},
      {"comparing before any progress", [](MirrorState& s) { s.stage = MirrorStage::comparing; },
       "Comparing Alpha and Beta" + dot + "0%"},
      {"comparing with one drive",
       [](MirrorState& s) {
         s.stage = MirrorStage::comparing;
         // With the second drive gone the sentence must drop the "and" as well as the name.
         s.second.reset();
       },
       "Comparing Alpha" + dot + "0%"},
      {"compared in step",
       [](MirrorState& s) {
         s.stage = MirrorStage::compared;
         s.plan = planOf(0, 0);
       },
       "Alpha and Beta hold the same files"},
      {"compared with gaps",
       [](MirrorState& s) {
         s.stage = MirrorStage::compared;
         // One file missing on one side is enough to leave the "hold the same files" line.
         s.plan = planOf(1, 0);
       },
       "Ready to mirror Alpha and Beta" + dot + "open"},
      {"copying half way",
       [](MirrorState& s) {
         s.stage = MirrorStage::copying;
         s.copying = CopyBytes{50, 100};
       },
       "Mirroring Alpha and Beta" + dot + "50%"},
      {"copying, waiting for a card",
       [](MirrorState& s) {
         s.stage = MirrorStage::copying;
         s.copying = CopyBytes{50, 100};
         // The byte counts stay at 50 of 100 as in the case before, which shows that a wait
         // replaces the percentage instead of joining it.
         s.waitingFor = "FX3";
       },
       "Mirror paused while FX3 is carried"},
      {"copying, waiting for another writer",
       [](MirrorState& s) {
         s.stage = MirrorStage::copying;
         s.copying = CopyBytes{50, 100};
         // The pair is the drive and then who writes to it; the sentence uses them in the opposite
         // order.
         s.writerWait = WriterWait{"Beta", "another of my jobs"};
       },
       "Mirror waiting for another of my jobs to finish writing to Beta"},
      {"done",
       [](MirrorState& s) {
         s.stage = MirrorStage::done;
         s.plan = planOf(1, 0);
         s.summary = MirrorSummary{1, 0, 1000, {}};
       },
       "Alpha and Beta now hold the same files: 1 file copied and checked."},
  };
  for (const Case& c : cases) {
    MirrorState state = chosen();
    c.setUp(state);
    EXPECT_EQ(deskLine(state), c.line) << c.name;
  }
}

TEST_F(MirrorWords, ProgressReadsCopiedBytesWhileCopyingElseBytesRead) {
  MirrorState state = chosen();
  EXPECT_EQ(mirrorProgress(state), 0);
  // The numbers are bytes read, bytes in all, files read and files in all. The share comes from
  // bytes, 3 / 4 = 0.75, though both file counts are zero.
  state.reading = MirrorProgress{"Alpha", 3, 4, 0, 0};
  EXPECT_DOUBLE_EQ(mirrorProgress(state), 0.75);
  state.stage = MirrorStage::copying;
  // A total of zero must give 0 and not a division by zero.
  state.copying = CopyBytes{0, 0};  // empty files only
  EXPECT_EQ(mirrorProgress(state), 0);
  state.copying = CopyBytes{1, 4};
  EXPECT_DOUBLE_EQ(mirrorProgress(state), 0.25);
  // Outside the copying stage the answer falls back to the reading, 3 of 4, although copying still
  // holds 1 of 4.
  state.stage = MirrorStage::compared;  // copying left over reads as nothing
  EXPECT_DOUBLE_EQ(mirrorProgress(state), 0.75);
}

TEST_F(MirrorWords, CanCompareNeedsTwoDifferentPlaces) {
  MirrorState state = chosen();
  EXPECT_TRUE(canCompare(state));
  // The trailing slash makes the text differ while the folder is the same, so comparing the raw
  // strings would let a drive be mirrored onto itself.
  state.second->url = "/media/alpha/";
  EXPECT_FALSE(canCompare(state));
  state.second.reset();
  EXPECT_FALSE(canCompare(state));
}

TEST_F(MirrorWords, ReadingLineGivesTimeLeftOnlyOnceItCanTell) {
  MirrorState state = chosen();
  state.started = Date{1000};
  // Nothing has been read at all yet, so the listing sentence stands in for the byte counts, even
  // 100 s after the start.
  EXPECT_EQ(readingLine(state, Date{1100}),
            "Listing every file on both drives. Big drives take a minute.");
  // The total is known but no bytes are read, so there is no speed to work from and the time left
  // is omitted although 100 s have passed.
  state.reading = MirrorProgress{"Alpha", 0, 4'000'000'000, 0, 10};
  EXPECT_EQ(readingLine(state, Date{1100}), "0 bytes of 4.0 GB read");
  state.reading->bytesRead = 1'000'000'000;
  EXPECT_EQ(readingLine(state, Date{1005}), "1.0 GB of 4.0 GB read");  // 5 s: too soon
  // 1 GB in 10 s: 3 GB left at 100 MB/s is 30 s.
  EXPECT_EQ(readingLine(state, Date{1010}), "1.0 GB of 4.0 GB read" + dot + "about 30s left");
  // 1 GB in 100 s is 10 MB/s, so the remaining 3 GB need 300 s, shown as 5 min.
  EXPECT_EQ(readingLine(state, Date{1100}), "1.0 GB of 4.0 GB read" + dot + "about 5 min left");
}

TEST_F(MirrorWords, ReadyLineAndDirectionsFollowTheChosenDirection) {
  MirrorState state = chosen();
  EXPECT_EQ(readyLine(state), std::nullopt);
  // Alpha lacks 1 file and Beta 1,234. The sentence names Beta, the second drive, first.
  state.plan = planOf(1, 1234);
  EXPECT_EQ(readyLine(state), "Copy 1,234 to Beta and 1 to Alpha");
  EXPECT_EQ(directionChoices(state), (std::vector{MirrorDirection::both, MirrorDirection::toFirst,
                                                  MirrorDirection::toSecond}));
  // A one-way direction drops the other side's count from the line but leaves the plan itself
  // alone.
  state.direction = MirrorDirection::toFirst;
  EXPECT_EQ(readyLine(state), "Copy 1 to Alpha");
  state.direction = MirrorDirection::toSecond;
  EXPECT_EQ(readyLine(state), "Copy 1,234 to Beta");
  EXPECT_EQ(directionLabel(state, MirrorDirection::both), "Both ways");
  EXPECT_EQ(directionLabel(state, MirrorDirection::toFirst), "Only to Alpha");
  EXPECT_EQ(directionLabel(state, MirrorDirection::toSecond), "Only to Beta");

  state.plan = planOf(0, 3);  // one side lacks files: no choice
  state.direction = MirrorDirection::both;
  EXPECT_TRUE(directionChoices(state).empty());
  state.plan = planOf(0, 0);
  EXPECT_EQ(readyLine(state), std::nullopt);
  EXPECT_EQ(comparedBody(state), "They already hold the same files.");
  // The state still has both drives chosen, yet the labels lose their names: directionLabel takes
  // them from the plan, and without one it falls back to "the first" and "the second".
  state.plan.reset();
  EXPECT_EQ(directionLabel(state, MirrorDirection::toFirst), "Only to the first");
  EXPECT_EQ(directionLabel(state, MirrorDirection::toSecond), "Only to the second");
}

TEST_F(MirrorWords, ComparedTraceAndBodyCountFiles) {
  MirrorState state = chosen();
  state.plan = planOf(1, 1234);
  EXPECT_EQ(comparedTrace(*state.plan), "Compared: 1 file missing on Alpha, 1,234 files on Beta.");
  // The body is readyLine's sentence wrapped in "Ready: " and a full stop, so a change of wording
  // there shows here too. The trace has its own order, Alpha first.
  EXPECT_EQ(comparedBody(state), "Ready: Copy 1,234 to Beta and 1 to Alpha.");
  EXPECT_EQ(comparedTrace(planOf(0, 0)), "Compared: 0 files missing on Alpha, 0 files on Beta.");
}

TEST_F(MirrorWords, RoomNeedsFivePercentToSpare) {
  MirrorState state = chosen();
  state.plan = planOf(1, 0, 1'000'000);  // Alpha lacks 1 MB; margin 1,050,000 bytes
  struct Case {
    // Free bytes on Alpha; nullopt leaves Alpha out of the map. At 1,049,999 bytes the text reads
    // 1.0 MB needed and 1.0 MB free, yet it doesn't fit: the decision rests on bytes and not on
    // the rounded text.
    std::optional<std::int64_t> free;
    RoomLine room;
  } cases[] = {
      {1'050'000, {true, "Room on Alpha: needs 1.0 MB, has 1.1 MB"}},
      {1'049'999,
       {false,
        "Alpha needs 1.0 MB and has 1.0 MB free. Free up space there, or mirror to a bigger "
        "drive."}},
      {std::nullopt, {false, std::nullopt}},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::int64_t> free;
    if (c.free) free["/media/alpha"] = *c.free;
    EXPECT_EQ(roomLine(state, 1, freeMap(free)), c.room);
    // Unknown space gives no line and doesn't block the mirror, so hasRoom is true there although
    // the room line's own fits is false. Only a drive known to be too small stops it.
    EXPECT_EQ(hasRoom(state, freeMap(free)), c.room.fits || !c.room.line);
  }
  // A drive that lacks nothing has no line, whatever its space.
  EXPECT_EQ(roomLine(state, 2, freeMap({{"/media/beta", 0}})), RoomLine{});
  // The margin is worked out without rounding, even for an odd byte count.
  state.plan = planOf(1, 0, 21);  // 21 × 1.05 = 22.05
  // 22 free bytes pass against 22.05, so the fraction of a byte is dropped. 21 bytes would just
  // hold the file but leave no margin, and are refused.
  EXPECT_TRUE(roomLine(state, 1, freeMap({{"/media/alpha", 22}})).fits);
  EXPECT_FALSE(roomLine(state, 1, freeMap({{"/media/alpha", 21}})).fits);
}

TEST_F(MirrorWords, HasRoomLooksOnlyAtReceivingDrives) {
  MirrorState state = chosen();
  state.plan = planOf(1, 1, 1'000'000);
  // Each drive would need 1,050,000 bytes. Alpha has 10 and Beta 10,000,000, so the answer turns
  // on whether Alpha is among the receivers.
  const auto free = freeMap({{"/media/alpha", 10}, {"/media/beta", 10'000'000}});
  EXPECT_FALSE(hasRoom(state, free));
  state.direction = MirrorDirection::toSecond;  // Alpha receives nothing
  EXPECT_TRUE(hasRoom(state, free));
  state.direction = MirrorDirection::toFirst;
  EXPECT_FALSE(hasRoom(state, free));
}

TEST_F(MirrorWords, LeftAloneNamesThreeAndCountsTheRest) {
  MirrorState state = chosen();
  EXPECT_EQ(leftAloneLine(state), std::nullopt);
  state.plan = planOf(0, 0);
  // Two of the seven are system folders and are filtered out, leaving five: three named and "2
  // more". The three are the first in the plan's order, not the largest, as d.fcpbundle is bigger
  // than a.app. Each is shown by its last path part.
  state.plan->skippedOnA = {{"$RECYCLE.BIN", 10},
                            {"System Volume Information", 10},
                            {"Pictures/Photos Library.photoslibrary", 12'000'000'000},
                            {"a.app", 1000},
                            {"b.bundle", 2000},
                            {"c.lrlibrary", 3000},
                            {"d.fcpbundle", 4000}};
  // Beta has only a system folder, so the sentence must not mention Beta at all.
  state.plan->skippedOnB = {{"$RECYCLE.BIN", 10}};
  EXPECT_EQ(leftAloneSkips(state.plan->skippedOnA).size(), 5u);
  EXPECT_EQ(leftAloneLine(state),
            "Left alone on Alpha, Photos Library.photoslibrary (12 GB), a.app (1.0 KB), b.bundle "
            "(2.0 KB) and 2 more. App libraries like Photos are databases inside; copied piece by "
            "piece they'd break. Copy one whole in the file manager if you want it on both "
            "drives.");
  state.plan->skippedOnA = {{"System Volume Information", 10}};
  EXPECT_EQ(leftAloneLine(state), std::nullopt);
  state.plan->skippedOnB = {{"x.app", 5}};
  EXPECT_EQ(leftAloneLine(state),
            "Left alone on Beta, x.app (5 bytes). App libraries like Photos are databases inside; "
            "copied piece by piece they'd break. Copy one whole in the file manager if you want "
            "it on both drives.");
}

TEST_F(MirrorWords, ResultLineByDirectionAndFailures) {
  struct Case {
    MirrorDirection direction;
    // The first two numbers are the files copied to the first and to the second drive; the list at
    // the end holds the files that failed. When that list isn't empty its size decides the line,
    // and the 2 + 3 copied files go unmentioned.
    MirrorSummary summary;
    std::string line;
  } cases[] = {
      {MirrorDirection::toFirst,
       {1, 0, 10, {}},
       "1 file copied to Alpha and checked. Beta is as it was."},
      {MirrorDirection::toSecond,
       {0, 1200, 10, {}},
       "1,200 files copied to Beta and checked. Alpha is as it was."},
      {MirrorDirection::both,
       {2, 3, 10, {}},
       "Alpha and Beta now hold the same files: 5 files copied and checked."},
      {MirrorDirection::both,
       {2, 3, 10, {{"a.jpg", 1}, {"b.jpg", 2}}},
       "2 files didn't read back the same. Nothing was lost; compare again to retry them."},
  };
  for (const Case& c : cases) {
    MirrorState state = chosen();
    // The plan lacks one file on each side while the summaries say 1,200 or 5, so the counts can
    // only come from the summary. The plan does not supply them.
    state.plan = planOf(1, 1);
    state.direction = c.direction;
    state.summary = c.summary;
    EXPECT_EQ(resultLine(state), c.line);
  }
  // Without a summary there is no result to tell, and the line is empty.
  EXPECT_EQ(resultLine(chosen()), "");
}

TEST_F(MirrorWords, DriveChoicesOfferSavedCopiesThenDrives) {
  MountedVolume alpha, beta;
  alpha.url = "/media/u/Alpha";
  alpha.name = "Alpha";
  alpha.uuid = "UUID-A";
  beta.url = "/media/u/Beta";
  beta.name = "Beta";
  beta.uuid = "UUID-B";
  const std::vector<MountedVolume> volumes{alpha, beta};
  // Each copy has a label, the UUID and name of its drive, and a path. With a UUID the path is
  // relative to that drive; without one it is used as it stands.
  const std::vector<SavedCopy> copies{
      {"Gone", "UUID-GONE", "Gone", "Backups"},               // its drive is not here
      {"Desk", std::nullopt, std::nullopt, "/nowhere/Desk"},  // offered even if missing
      {"Shoots", "UUID-A", "Old name", "Shoots"},             // a sub-folder: Alpha stays offered
      {"Beta copy", "UUID-B", "Beta", ""},                    // the root: Beta is not offered again
      {"Escape", "UUID-A", "Alpha", "../../etc"},             // would leave its drive
  };
  // Desk, Shoots and Beta come from the saved copies in their order, then Alpha from the drives.
  // The copy at Beta's root appears under the drive's name, not as "Beta copy".
  const auto choices = driveChoices(copies, volumes, volumes);
  std::vector<std::pair<std::string, std::string>> seen;
  for (const CopyTarget& c : choices) seen.push_back({c.label, c.url.string()});
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{
                      {"Desk", "/nowhere/Desk"},
                      {"Shoots", "/media/u/Alpha/Shoots"},
                      {"Beta", "/media/u/Beta"},
                      {"Alpha", "/media/u/Alpha"},
                  }));
  // The saved name was "Old name", so the drive was found by its UUID and the name now mounted
  // replaces the stale one.
  EXPECT_EQ(choices[1].volumeName, "Alpha");
  EXPECT_EQ(choices[1].relative, "Shoots");
  EXPECT_EQ(choices[2].volumeUUID, "UUID-B");
  EXPECT_TRUE(driveChoices({}, {}, {}).empty());
}

TEST_F(MirrorWords, DriveFactsListFiveFoldersAndNameLibrariesPlainly) {
  MirrorPlan plan = planOf(0, 0);
  // The folders hold 7, 6, 5, 4, 3, 2 and 1 files, 28 in all, and at 1000 bytes each that makes
  // the 28,000 checked below.
  for (int i = 0; i < 7; ++i) {
    auto more = files("Shoot " + std::to_string(i), 7 - i);
    plan.missingOnB.insert(plan.missingOnB.end(), more.begin(), more.end());
  }
  plan.bytesOnB = 5000;
  plan.skippedOnB = {{"$RECYCLE.BIN", 1}, {"Pictures/Photos Library.photoslibrary", 9}};
  const auto facts = driveFacts(2, plan);
  EXPECT_EQ(facts.name, "Beta");
  EXPECT_EQ(facts.files, 20);
  EXPECT_EQ(facts.bytes, 5000);
  EXPECT_EQ(facts.missingFiles, 28);
  EXPECT_EQ(facts.missingBytes, 28'000);
  // Stops the test here if the list is short, since the next lines index into it. The list is cut
  // to five folders, while missingFolderCount still tells all seven.
  ASSERT_EQ(facts.missingFolders.size(), 5u);
  EXPECT_EQ(facts.missingFolders[0].path, "Shoot 0");
  EXPECT_EQ(facts.missingFolders[0].files, 7);
  EXPECT_EQ(facts.missingFolderCount, 7);
  // The system folder is dropped, and the library loses both its parent folder and its extension.
  EXPECT_EQ(facts.leftAlone, std::vector<std::string>{"Photos Library"});
  plan.skippedOnA = {{"$RECYCLE.BIN", 1}};
  EXPECT_TRUE(driveFacts(1, plan).leftAlone.empty());
  EXPECT_EQ(mirrorFacts(plan).drives.size(), 2u);
}

TEST_F(MirrorWords, PlanLeftDropsPlacedFilesAndTheirClashes) {
  MirrorPlan plan = planOf(3, 2);
  plan.clashesOnA = {"2024/f1.jpg"};
  plan.clashesOnB = {"2023/f0.jpg"};
  // The second argument lists what was placed on A and the third what was placed on B. Alpha keeps
  // only f2 of its three files, and Beta only f1 of its two.
  const MirrorPlan left = planLeft(plan, {"2024/f0.jpg", "2024/f1.jpg"}, {"2023/f0.jpg"});
  EXPECT_EQ(left.missingOnA, std::vector<MirrorFile>{plan.missingOnA[2]});
  EXPECT_EQ(left.missingOnB, std::vector<MirrorFile>{plan.missingOnB[1]});
  EXPECT_TRUE(left.clashesOnA.empty());
  EXPECT_TRUE(left.clashesOnB.empty());
  // Files placed before the early end don't raise the drive's file count.
  EXPECT_EQ(left.filesOnA, plan.filesOnA);
  // With nothing placed the plan comes back equal, clashes included.
  EXPECT_EQ(planLeft(plan, {}, {}), plan);
}
