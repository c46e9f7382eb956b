/*
 * Runs VessikEngine::plan over small cards built in a temporary folder and compares the PlanReport
 * it returns. A table of cases shares one test: each case fills a fresh Stage, the plan is made,
 * the tree is checked to be unchanged, and then the case's own check and the rules common to these
 * plans are applied. The other tests replace the card with a phone source or install their own
 * FileOps, to see how files are matched, which paths are looked at and how often. The fakes are
 * shared by pointer between Stage and engine, so a setup can change them up to the moment the plan
 * is made.
 */
#include <gtest/gtest.h>

#include <functional>

#include "backup/plan/plan_fixtures.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/mount_roots.hpp"
#include "engine/core/safe_path.hpp"
#include "support/test_support.hpp"

using namespace vessik;
using namespace vessik::test::plan;
namespace fs = std::filesystem;

namespace {

// A card and two copies in a temporary folder, every folder mounted, dates by file name.
struct Stage {
  // The order of these members matters: the paths are built from dir, and request from card, c1
  // and c2, so each must be declared after what it uses.
  test::TempDir dir;
  fs::path card = dir / "card";
  fs::path c1 = dir / "c1";
  fs::path c2 = dir / "c2";
  std::shared_ptr<FakeVolumes> volumes = std::make_shared<FakeVolumes>();
  std::shared_ptr<FakeDates> dates = std::make_shared<FakeDates>();
  // Both copies are in the request from the start, numbered 1 and 2. A setup edits this object in
  // place, and makePlan reads it only when called.
  RunRequest request = vessik::test::plan::request(card, {c1, c2});

  Stage() {
    fs::create_directories(card);
    fs::create_directories(c1);
    fs::create_directories(c2);
  }

  // A media file on the card: its date is embedded unless told otherwise, and is also its
  // modification time.
  void file(const std::string& rel, Date date, bool embedded = true, std::size_t size = 10) {
    // The content is a run of x, so files of equal size are identical in bytes. Cases tell files
    // apart by name, size and date.
    test::writeFile(card / rel, std::string(size, 'x'));
    // Set after the write, since writing the file would put its modification time back to the
    // present.
    test::setModificationTime(card / rel, date.secondsSince1970);
    // The key is the bare file name, so two files with one name in different folders share a
    // single embedded date, that of the last call. Without this entry the provider answers nothing
    // and the plan falls back on the modification time.
    if (embedded) dates->dates[fs::path(rel).filename().string()] = date;
  }

  // A verified file on a copy, recorded in its manifest.
  void recorded(const fs::path& copy, const std::string& path, std::size_t size,
                const std::string& originalName) {
    // Filled with y where card files hold x, so a card file counted as already safe was matched by
    // its record and not by its bytes.
    test::writeFile(copy / path, std::string(size, 'y'));
    // The record ties a path on the copy to the name the file had on the card. The two may differ:
    // old/A.JPG with original name A.JPG matches a card file A.JPG of the same size.
    Manifest::appendEntries({entry(path, static_cast<std::int64_t>(size), originalName)}, copy);
  }

  // Builds a new engine for each plan, so nothing carries over between calls. The journal folder
  // is named but not created here, which lets a test check that planning leaves it absent.
  PlanReport makePlan(Recorder& recorder) {
    VessikEngine engine(volumes, dates, dir / "Journal");
    return engine.plan(request, recorder.emit());
  }
};

using Names = std::vector<std::string>;

// Target paths of the report's examples, in report order. The report keeps at most the first
// three, so a case with more files sees only those.
Names becomes(const PlanReport& report) {
  Names out;
  for (const auto& example : report.examples) out.push_back(example.becomes);
  return out;
}

// One row of the table. The setup gets the Stage before planning; the check gets only the report,
// so it compares against constants and cannot look at temporary paths.
struct PlanCase {
  const char* name;
  std::function<void(Stage&)> setup;
  std::function<void(const PlanReport&)> check;
};

// Noon UTC through day's default hour, and requests use zone UTC, so the file lands in
// 2024/2024-06. At namespace scope the captureless lambdas below can use it.
const Date june3 = day(2024, 6, 3);

// Built on the first call, when june3 is already initialised. Cases share no state, because each
// one gets its own Stage, so they can be added or reordered freely.
const std::vector<PlanCase>& planCases() {
  static const std::vector<PlanCase> cases = {
      {"an empty source", [](Stage&) {},
       [](const PlanReport& r) {
         PlanReport empty;
         // A mounted copy has an entry even when it needs nothing; the other fields stay at their
         // defaults.
         empty.neededBytes = {{1, 0}, {2, 0}};
         EXPECT_EQ(r, empty);
       }},
      {"no copy mounted: everything would be copied under its own name",
       [](Stage& s) {
         // The folders exist on disk, but the fake reports them as unplugged. That answer alone
         // decides, so A.JPG keeps its name below instead of becoming A_2.JPG.
         s.volumes->unplugged = {s.c1, s.c2};
         s.file("DCIM/A.JPG", june3);
         s.file("DCIM/B.JPG", june3);
         test::writeFile(s.c1 / "2024/2024-06/A.JPG", "taken");  // not looked at
       },
       [](const PlanReport& r) {
         EXPECT_EQ(r.media, 2);
         EXPECT_EQ(r.wouldCopy, 2);
         EXPECT_EQ(r.alreadySafe, 0);
         EXPECT_EQ(becomes(r), (Names{"2024/2024-06/A.JPG", "2024/2024-06/B.JPG"}));
         // Unmounted copies get no entry at all, unlike a mounted copy that needs 0 bytes.
         EXPECT_TRUE(r.neededBytes.empty());
         EXPECT_EQ(r.waitingCopies, (std::vector<int>{1, 2}));
         // Two files of the default 10 bytes: the size of the media itself, not multiplied by the
         // number of copies.
         EXPECT_EQ(r.bytes, 20);
       }},
      {"everything already safe on every mounted copy",
       [](Stage& s) {
         // Each file has its own size, 11 to 14, so each can meet just one record on a copy.
         s.file("DCIM/A.JPG", june3, true, 11);
         s.file("DCIM/B.JPG", june3, true, 12);
         s.file("DCIM/C.JPG", june3, true, 13);
         s.file("DCIM/D.JPG", june3, true, 14);
         for (const auto& copy : {s.c1, s.c2}) {
           s.recorded(copy, "old/A.JPG", 11, "A.JPG");
           s.recorded(copy, "old/B.JPG", 12, "B.JPG");
           s.recorded(copy, "old/C.JPG", 13, "C.JPG");
           s.recorded(copy, "old/D.JPG", 14, "D.JPG");
         }
       },
       [](const PlanReport& r) {
         EXPECT_EQ(r.media, 4);
         EXPECT_EQ(r.wouldCopy, 0);
         EXPECT_EQ(r.alreadySafe, 4);
         // Folders, landings, places and the date range describe only files that would be copied,
         // so they are empty here although four files were read.
         EXPECT_TRUE(r.folders.empty() && r.landing.empty() && r.places.empty());
         EXPECT_FALSE(r.firstDate || r.lastDate);
         // Files already held are shown at their recorded path, not where the pattern would put
         // them. D.JPG is missing because examples stop at three.
         EXPECT_EQ(becomes(r), (Names{"old/A.JPG", "old/B.JPG", "old/C.JPG"}));
         EXPECT_EQ(r.neededBytes, (std::map<int, std::int64_t>{{1, 0}, {2, 0}}));
       }},
      {"a taken companion name moves the whole group to _2",
       [](Stage& s) {
         s.file("DCIM/IMG_0001.HEIC", june3);
         s.file("DCIM/IMG_0001.MOV", june3);
         // Only the MOV name is taken, and on one copy. Both files share folder and stem, so the
         // suffix is chosen for the pair; choosing per file would leave IMG_0001.HEIC beside
         // IMG_0001_2.MOV.
         test::writeFile(s.c1 / "2024/2024-06/IMG_0001.MOV", "someone else's");
       },
       [](const PlanReport& r) {
         EXPECT_EQ(becomes(r),
                   (Names{"2024/2024-06/IMG_0001_2.HEIC", "2024/2024-06/IMG_0001_2.MOV"}));
         EXPECT_EQ(r.landing, (std::vector<FolderLanding>{
                                  {"2024/2024-06", 2, {"IMG_0001_2.HEIC", "IMG_0001_2.MOV"}}}));
       }},
      {"a partial copy left at a name, and a folder at _2, move the group to _3",
       [](Stage& s) {
         s.file("DCIM/IMG_0001.JPG", june3);
         // A name counts as taken when its partial form exists, even if the final name is free. So
         // number 1 falls to the partial file, number 2 to the folder, and 3 is the first free
         // one.
         test::writeFile(s.c1 / "2024/2024-06/IMG_0001.JPG.vessik-partial", "half");
         fs::create_directories(s.c1 / "2024/2024-06/IMG_0001_2.JPG");
       },
       [](const PlanReport& r) { EXPECT_EQ(becomes(r), (Names{"2024/2024-06/IMG_0001_3.JPG"})); }},
      {"two groups with one name in one folder: the second gets _2",
       [](Stage& s) {
         s.file("DCIM/100/IMG_0001.JPG", june3);
         // Different card folders make two groups. The copies are empty, so the clash is with a
         // name given earlier in the same plan, which an existence test on disk would not show.
         s.file("DCIM/101/IMG_0001.JPG", june3);
       },
       [](const PlanReport& r) {
         EXPECT_EQ(becomes(r), (Names{"2024/2024-06/IMG_0001.JPG", "2024/2024-06/IMG_0001_2.JPG"}));
       }},
      {"known on the first copy only: copied, yet shown with the first copy's path",
       [](Stage& s) {
         s.file("DCIM/A.JPG", june3, true, 10);
         s.recorded(s.c1, "2023/A.JPG", 10, "A.JPG");
         // Same size as A.JPG but another original name, so it is no match: size alone does not
         // make a file known.
         s.recorded(s.c2, "2023/Other.JPG", 10, "Other.JPG");
       },
       [](const PlanReport& r) {
         EXPECT_EQ(r.wouldCopy, 1);
         EXPECT_EQ(becomes(r), (Names{"2023/A.JPG"}));
         // Not safe on copy 2, so the carry writes it to both copies.
         EXPECT_EQ(r.neededBytes, (std::map<int, std::int64_t>{{1, 10}, {2, 10}}));
       }},
      {"new files of one size onto copies holding another file of that size need their room",
       [](Stage& s) {
         // The fourteen new files have the size of the recorded OLD.MP4. If size were enough for a
         // match, the room needed would come out too small; it must be 14 * 60 = 840 bytes on each
         // copy.
         for (int i = 1; i <= 14; ++i)
           s.file("DCIM/C" + std::to_string(i) + ".MP4", june3, true, 60);
         s.file("DCIM/OLD.MP4", june3, true, 60);
         for (const auto& copy : {s.c1, s.c2}) s.recorded(copy, "old/OLD.MP4", 60, "OLD.MP4");
       },
       [](const PlanReport& r) {
         EXPECT_EQ(r.wouldCopy, 14);
         EXPECT_EQ(r.alreadySafe, 1);
         EXPECT_EQ(r.neededBytes, (std::map<int, std::int64_t>{{1, 14 * 60}, {2, 14 * 60}}));
       }},
      {"six files in one folder: the landing keeps the first four names",
       [](Stage& s) {
         for (int i = 1; i <= 6; ++i) s.file("DCIM/F" + std::to_string(i) + ".JPG", june3);
       },
       [](const PlanReport& r) {
         ASSERT_EQ(r.landing.size(), 1u);
         EXPECT_EQ(r.landing[0].count, 6);
         // The count covers the whole folder while the names stop at four, so code that shows a
         // landing must not take the number of names for the number of files.
         EXPECT_EQ(r.landing[0].names, (Names{"F1.JPG", "F2.JPG", "F3.JPG", "F4.JPG"}));
         EXPECT_EQ(r.folders, (std::map<std::string, int>{{"2024/2024-06", 6}}));
       }},
      {"prefixes, places, date range and landings sorted by folder",
       [](Stage& s) {
         // The prefix is put on newly planned names only; MID.JPG, already recorded, keeps its
         // path x/MID.JPG.
         s.request.profile.prefix = "P_";
         // Written in an order unlike both the card's sorted order and the date order, so the
         // expected results show which order each list follows.
         s.file("B/LATE.JPG", day(2024, 7, 9));
         s.file("A/EARLY.JPG", day(2024, 2, 1));
         s.file("A/MID.JPG", day(2024, 5, 5));
         s.dates->places = {{"LATE.JPG", "Porto"}, {"MID.JPG", "Porto"}};
         s.recorded(s.c1, "x/MID.JPG", 10, "MID.JPG");
         s.recorded(s.c2, "x/MID.JPG", 10, "MID.JPG");
       },
       [](const PlanReport& r) {
         EXPECT_EQ(r.wouldCopy, 2);
         // Porto is given for two files but counted once, as MID.JPG is already on both copies and
         // only files to be copied are tallied.
         EXPECT_EQ(r.places, (std::map<std::string, int>{{"Porto", 1}}));
         EXPECT_EQ(r.firstDate, day(2024, 2, 1));
         EXPECT_EQ(r.lastDate, day(2024, 7, 9));
         EXPECT_EQ(r.landing, (std::vector<FolderLanding>{{"2024/2024-02", 1, {"P_EARLY.JPG"}},
                                                          {"2024/2024-07", 1, {"P_LATE.JPG"}}}));
         // Examples follow the card's listing, with the already held MID.JPG between the two new
         // files, whereas landings hold new files only and are sorted by folder.
         EXPECT_EQ(becomes(r),
                   (Names{"2024/2024-02/P_EARLY.JPG", "x/MID.JPG", "2024/2024-07/P_LATE.JPG"}));
       }},
      {"a set clock date settles the clock question",
       [](Stage& s) {
         // The given date replaces the 2015 one for filing, so the file goes to the June 2024
         // folder and there is nothing left to ask.
         s.request.clockDate = june3;
         s.file("A.JPG", day(2015, 1, 2));
       },
       [](const PlanReport& r) {
         EXPECT_FALSE(r.clockConflict);
         EXPECT_EQ(becomes(r), (Names{"2024/2024-06/A.JPG"}));
       }},
      {"unset clocks and no other files: a clock question without a batch",
       [](Stage& s) {
         // The later date is listed first, so the expected January 2 shows that the question
         // carries the earliest date and not the first one met.
         s.file("A.JPG", day(2015, 1, 9));
         s.file("B.JPG", day(2015, 1, 2));
       },
       [](const PlanReport& r) {
         ASSERT_TRUE(r.clockConflict);
         EXPECT_EQ(
             *r.clockConflict,
             (ClockConflict{{"A.JPG", "B.JPG"}, day(2015, 1, 2), std::nullopt, std::nullopt}));
         EXPECT_FALSE(r.dateConflict);
       }},
      {"unset clocks beside other files: the batch is where most others go",
       [](Stage& s) {
         s.file("A.JPG", day(2015, 1, 9));
         // Dated by modification time only, yet it counts towards the batch: June has B and C
         // against D alone in July, and the batch date June 3 is B's.
         s.file("B.JPG", day(2024, 6, 3), false);
         s.file("C.JPG", day(2024, 6, 4));
         s.file("D.JPG", day(2024, 7, 4));
       },
       [](const PlanReport& r) {
         ASSERT_TRUE(r.clockConflict);
         EXPECT_EQ(*r.clockConflict,
                   (ClockConflict{{"A.JPG"}, day(2015, 1, 9), "2024/2024-06", day(2024, 6, 3)}));
       }},
      {"file-dated strays in two other folders: a date question",
       [](Stage& s) {
         s.file("E1.JPG", day(2024, 6, 3));
         s.file("E2.JPG", day(2024, 6, 9));
         // The September file is listed before the April one. The question keeps files in listing
         // order but gives each folder once, sorted, so 2024/2024-04 comes first.
         s.file("S1.MOV", day(2024, 9, 1), false);
         s.file("S2.MOV", day(2024, 4, 1), false);
         s.file("S3.MOV", day(2024, 9, 2), false);
       },
       [](const PlanReport& r) {
         ASSERT_TRUE(r.dateConflict);
         EXPECT_EQ(*r.dateConflict, (DateConflict{{"S1.MOV", "S2.MOV", "S3.MOV"},
                                                  {"2024/2024-04", "2024/2024-09"},
                                                  "2024/2024-06",
                                                  day(2024, 6, 3)}));
         EXPECT_EQ(r.dateFallbacks, (Names{"S1.MOV", "S2.MOV", "S3.MOV"}));
       }},
      {"file-dated files in a folder that embedded files also reach: no date question",
       [](Stage& s) {
         s.file("E1.JPG", day(2024, 6, 3));
         s.file("E2.JPG", day(2024, 6, 4));
         // This one embedded date in May is enough to make 2024/2024-05 a folder the card really
         // reaches, so S1.MOV beside it is no stray, though most embedded files are in June.
         s.file("E3.JPG", day(2024, 5, 4));
         s.file("S1.MOV", day(2024, 5, 20), false);
       },
       [](const PlanReport& r) { EXPECT_FALSE(r.dateConflict); }},
      {"only file-dated files: no date question, all listed as fallbacks",
       [](Stage& s) {
         // The two files go to different folders, but with no embedded date there is no batch to
         // compare them with.
         s.file("S1.MOV", day(2024, 5, 20), false);
         s.file("S2.MOV", day(2023, 5, 20), false);
       },
       [](const PlanReport& r) {
         EXPECT_FALSE(r.dateConflict);
         EXPECT_EQ(r.dateFallbacks, (Names{"S1.MOV", "S2.MOV"}));
       }},
      {"equal batches: the folder first in text order wins",
       [](Stage& s) {
         // March is listed, and so tallied, first.
         for (int i = 1; i <= 5; ++i) s.file("A" + std::to_string(i) + ".JPG", day(2024, 3, i));
         // Five files each in March and February make a tie. Text order then picks 2024/2024-02,
         // so the answer does not depend on which folder was tallied first.
         for (int i = 1; i <= 5; ++i) s.file("B" + std::to_string(i) + ".JPG", day(2024, 2, i));
         // A file-dated stray is needed, because without one there would be no question and no
         // batch to look at.
         s.file("S.MOV", day(2020, 1, 20), false);
       },
       [](const PlanReport& r) {
         ASSERT_TRUE(r.dateConflict);
         EXPECT_EQ(r.dateConflict->batchFolder, "2024/2024-02");
         EXPECT_EQ(r.dateConflict->batchDate, day(2024, 2, 1));
       }},
      {"a file with an unset clock stays out of the date question",
       [](Stage& s) {
         s.file("E.JPG", day(2024, 6, 3));
         // Its date comes from the modification time and its folder differs from the batch, so it
         // would look like a stray. It is asked about once, in the clock question.
         s.file("U.MOV", day(2015, 1, 3), false);
       },
       [](const PlanReport& r) {
         EXPECT_FALSE(r.dateConflict);
         ASSERT_TRUE(r.clockConflict);
         EXPECT_EQ(r.clockConflict->files, (Names{"U.MOV"}));
       }},
      {"a set fallback date: no date question",
       [](Stage& s) {
         // The given date takes the place of S.MOV's modification time, so the file goes to
         // September. That folder still differs from the batch, but the date was chosen by the
         // request and is not questioned.
         s.request.fallbackDate = day(2024, 9, 9);
         s.file("E.JPG", day(2024, 6, 3));
         s.file("S.MOV", day(2024, 1, 1), false);
       },
       [](const PlanReport& r) {
         EXPECT_FALSE(r.dateConflict);
         EXPECT_EQ(becomes(r), (Names{"2024/2024-06/E.JPG", "2024/2024-09/S.MOV"}));
       }},
      {"missing clip numbers are reported",
       [](Stage& s) {
         s.file("DCIM/IMG_0001.JPG", june3);
         s.file("DCIM/IMG_0004.JPG", june3);
       },
       [](const PlanReport& r) {
         // Clips 1 and 4 are there, so 2 and 3 are the missing ones.
         EXPECT_EQ(r.clipGaps, (std::vector<ClipGap>{{2, 3, 4}}));
       }},
      {"same-disk copies and a waiting copy",
       [](Stage& s) {
         s.volumes->disks = {{s.c1, "d"}, {s.c2, "d"}};
         // The folder c3 is never created. It is in the request and marked unplugged, which is
         // enough for it to be listed as waiting.
         s.request.destinations.push_back(Destination{3, "Three", s.dir / "c3"});
         s.volumes->unplugged = {s.dir / "c3"};
         s.file("A.JPG", june3);
       },
       [](const PlanReport& r) {
         EXPECT_EQ(r.sameDiskGroups, (std::vector<std::vector<int>>{{1, 2}}));
         EXPECT_EQ(r.waitingCopies, (std::vector<int>{3}));
         // Room is given per copy and not added up per disk: copies 1 and 2 share disk d, and each
         // shows its own 10 bytes. The waiting copy 3 has no entry.
         EXPECT_EQ(r.neededBytes, (std::map<int, std::int64_t>{{1, 10}, {2, 10}}));
       }},
      {"helpers and junk are counted, not planned",
       [](Stage& s) {
         s.file("DCIM/A.JPG", june3);
         test::writeFile(s.card / "DCIM/A.THM", "thumb");
         test::writeFile(s.card / "DCIM/version.txt", "v1");
       },
       [](const PlanReport& r) {
         EXPECT_EQ(r.media, 1);
         EXPECT_EQ(r.helpersSkipped, 1);
         EXPECT_EQ(r.junkSkipped, (Names{"DCIM/version.txt"}));
       }},
      {"a name that is not UTF-8 is shown as one a run cannot carry",
       [](Stage& s) {
         s.file("DCIM/A.JPG", june3);
         // The byte 0xff cannot occur in UTF-8. The report shows it as U+FFFD, the bytes ef bf bd,
         // and leaves the file out of the media count.
         test::writeFile(s.card / "DCIM/B\xff.JPG", "bytes");
       },
       [](const PlanReport& r) {
         EXPECT_EQ(r.media, 1);
         EXPECT_EQ(r.invalidNames, (Names{"DCIM/B\xef\xbf\xbd.JPG"}));
       }},
  };
  return cases;
}

}  // namespace

// Runs each row of the table on its own Stage. Besides the row's check it holds the plan to having
// no effect on disk and to totals that agree with each other.
TEST(Plan, PlansEachCaseAndWritesNothing) {
  for (const auto& c : planCases()) {
    SCOPED_TRACE(c.name);
    Stage s;
    c.setup(s);
    // Taken after the setup, whose files belong to the starting state, and before the engine is
    // made.
    std::string before = test::treeHash(s.dir.path());
    Recorder recorder;
    PlanReport report = s.makePlan(recorder);
    EXPECT_EQ(test::treeHash(s.dir.path()), before);
    EXPECT_FALSE(fs::exists(s.dir / "Journal"));
    c.check(report);

    // Invariants of every plan, and the report travels as the last event.
    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(recorder.events.back(), EngineEvent::plan(report));
    // Each media file is either to be copied or already held, so the two counts add up to the
    // media count.
    EXPECT_EQ(report.alreadySafe, report.media - report.wouldCopy);
    int folderSum = 0, landingSum = 0;
    for (const auto& [folder, count] : report.folders) folderSum += count;
    for (const auto& landing : report.landing) {
      landingSum += landing.count;
      EXPECT_TRUE(landing.names.size() >= 1 && landing.names.size() <= 4);
    }
    // Folders and landings are two views of the same files, so both must add up to the number to
    // be copied.
    EXPECT_EQ(folderSum, report.wouldCopy);
    EXPECT_EQ(landingSum, report.wouldCopy);
    // The date range exists exactly when something would be copied.
    EXPECT_EQ(report.firstDate.has_value(), report.wouldCopy > 0);
    EXPECT_EQ(report.lastDate.has_value(), report.wouldCopy > 0);
  }
}

TEST(Plan, AFingerprintDecidesAMatchWhenBothSidesHaveOne) {
  Stage s;
  auto phone = std::make_shared<FakeSource>();
  // All three have size 10 and one date, so only fingerprint and name can tell them apart. The
  // third has no fingerprint, which sends it to the comparison by name although its record has
  // one.
  phone->files = {SourceFile("IMG_0001.HEIC", std::nullopt, 10, june3, june3, "fp-1"),
                  SourceFile("IMG_0002.HEIC", std::nullopt, 10, june3, june3, "fp-2"),
                  SourceFile("IMG_0003.HEIC", std::nullopt, 10, june3, june3)};
  s.request.device = phone;
  // With one copy left, a match on c1 is enough to count a file as held; with c2 still there, each
  // would have to be copied.
  s.request.destinations.pop_back();
  // The files must exist with their recorded size of 10, or their records would not be considered.
  test::writeFile(s.c1 / "p/1.HEIC", std::string(10, 'a'));
  test::writeFile(s.c1 / "p/2.HEIC", std::string(10, 'b'));
  test::writeFile(s.c1 / "p/3.HEIC", std::string(10, 'c'));
  Manifest::appendEntries({entry("p/1.HEIC", 10, "renamed.HEIC", "fp-1"),
                           entry("p/2.HEIC", 10, "IMG_0002.HEIC", "fp-other"),
                           entry("p/3.HEIC", 10, "IMG_0003.HEIC", "fp-3")},
                          s.c1);
  Recorder recorder;
  auto report = s.makePlan(recorder);
  // 1 by fingerprint despite its name; 2 differs by fingerprint despite its name; 3 by name.
  EXPECT_EQ(becomes(report), (Names{"p/1.HEIC", "2024/2024-06/IMG_0002.HEIC", "p/3.HEIC"}));
  EXPECT_EQ(report.wouldCopy, 1);
}

// Feeds in source paths and original names with parent steps, slashes and a leading slash. The
// plan must keep the files and still build each target inside the copy.
TEST(Plan, NamesFromOutsideNeverLeaveTheCopy) {
  Stage s;
  auto phone = std::make_shared<FakeSource>();
  phone->files = {
      SourceFile("../../etc/passwd", std::nullopt, 10, june3, june3),
      SourceFile("DCIM/..", "a/b.JPG", 10, june3, june3),
      SourceFile("x/../../y/..", "..", 10, june3, june3),
      SourceFile("/abs/evil.MOV", "/abs/evil.MOV", 10, june3, june3),
      SourceFile("../IMG.JPG", std::nullopt, 10, june3, june3),
  };
  s.request.device = phone;
  // This pattern puts the card's own folder into the target, so the odd names reach the folder
  // part as well as the file name.
  s.request.profile.folderPattern = "{cardFolder}";
  // Notes each path whose existence is tested, then passes the question on, so the plan behaves as
  // usual while being watched.
  struct Watching : FileOps {
    std::vector<fs::path> asked;
    bool exists(const fs::path& path) override {
      asked.push_back(path);
      return FileOps::exists(path);
    }
  } watching;
  ScopedFileOps scoped(watching);
  Recorder recorder;
  auto report = s.makePlan(recorder);
  EXPECT_EQ(report.media, 5);
  // With nothing recorded, the loop below would pass without checking a path.
  ASSERT_FALSE(watching.asked.empty());
  for (const auto& path : watching.asked) {
    // Being below the copy is not enough: the path must also be in normal form, which rules out
    // parent steps that happen to end up inside. Copy 2 is mounted too, yet names are looked up on
    // the first copy alone.
    EXPECT_TRUE(isSameOrBelow(path, s.c1) && path.lexically_normal() == path) << path;
  }
  for (const auto& landing : report.landing) {
    for (const auto& name : landing.names) {
      EXPECT_TRUE(isContainedRelativePath(landing.folder + "/" + name))
          << landing.folder << " " << name;
      // A landing's name is a bare file name, so slashes in an original name must not survive into
      // it.
      EXPECT_EQ(name.find('/'), std::string::npos);
    }
  }
  for (const auto& example : report.examples) {
    EXPECT_TRUE(isContainedRelativePath(example.becomes)) << example.becomes;
  }
}

// Holds planning to a fixed cost per file: the final name is tested, and the partial name only if
// the final one is free. Here that is 38 + 1 + 2 = 41 tests.
TEST(Plan, AtMostTwoExistenceTestsPerItemWhenNamesAreFree) {
  Stage s;
  for (int i = 0; i < 20; ++i) s.file("DCIM/IMG_" + std::to_string(1000 + i) + ".JPG", june3);
  test::writeFile(s.c1 / "2024/2024-06/IMG_1000.JPG", "taken");
  // Declared before scoped, so it is still alive when the scoped replacement ends.
  CountingFileOps counting;
  ScopedFileOps scoped(counting);
  Recorder recorder;
  s.makePlan(recorder);
  // 19 free names: final and partial each; the taken one: 1 test at n = 1, then 2 at n = 2.
  EXPECT_EQ(counting.existenceTests.load(), 19 * 2 + 1 + 2);
}

// Guards against a search that starts over for each group. Remembering taken numbers costs 20 + 19
// + 40 = 79 tests; testing the 20 taken names again for each of the 20 groups would cost 440.
TEST(Plan, FoldersSharingTheirNamesLookForEachNameOnTheCopyOnce) {
  // Every card folder holds IMG_0001.JPG, and the copy holds it with every suffix up to the
  // number of folders: each group skips the numbers found taken before, not again from the first.
  constexpr int folders = 20;
  Stage s;
  for (int k = 1; k <= folders; ++k) {
    // Folders 100CAM to 119CAM, each a group of its own with the same stem.
    s.file("DCIM/" + std::to_string(99 + k) + "CAM/IMG_0001.JPG", june3);
    const std::string suffix = k == 1 ? "" : "_" + std::to_string(k);
    test::writeFile(s.c1 / ("2024/2024-06/IMG_0001" + suffix + ".JPG"), "earlier card");
  }
  CountingFileOps counting;
  ScopedFileOps scoped(counting);
  Recorder recorder;
  const PlanReport report = s.makePlan(recorder);
  // Names up to _20 are on the copy, so the first group gets _21, and each later group must also
  // pass the numbers given to the groups before it.
  EXPECT_EQ(becomes(report), (Names{"2024/2024-06/IMG_0001_21.JPG", "2024/2024-06/IMG_0001_22.JPG",
                                    "2024/2024-06/IMG_0001_23.JPG"}));
  // Each group finds the unsuffixed name taken; the copy's suffixed names are each found taken
  // once; each group's free name is tested as a final and a partial name.
  EXPECT_EQ(counting.existenceTests.load(), folders + (folders - 1) + folders * 2);
}

// A request without copies is refused in preparing: the error is announced, then thrown, and no
// plan event follows that a listener could take for a result.
TEST(Plan, RefusalsPassThroughWithoutAPlanEvent) {
  Stage s;
  s.request.destinations.clear();
  Recorder recorder;
  EXPECT_THROW(s.makePlan(recorder), EngineError);
  EXPECT_EQ(recorder.names(), (Names{"error"}));
}
