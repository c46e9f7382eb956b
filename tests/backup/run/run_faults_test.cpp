// Every fault must end in a truthful verdict: damaged writes, pulled drives, failed syncs,
// crashes, stops, full and read-only drives, a card changed during the run, two copies on one
// disk. Nothing on the card is ever changed by the run.

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <map>
#include <numeric>
#include <set>

#include "backup/run/run_fixtures.hpp"
#include "engine/backup/sources/folder_source.hpp"
#include "engine/backup/sources/posix_volume_inspector.hpp"
#include "engine/backup/store/file_hashing.hpp"
#include "engine/backup/store/file_identity.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/mount_roots.hpp"
#include "support/failing_syncs.hpp"

using namespace vessik;
using namespace vessik::test::run;
namespace fs = std::filesystem;
using Kind = EngineEvent::Kind;

namespace {

// What a case run in a child process found wrong, a line each; empty when nothing.
struct Problems {
  std::string text;
  void check(bool ok, const std::string& what) {
    if (!ok) text += what + "\n";
  }
};

// Four photos of different sizes; the second and third span several 64 KiB chunks.
struct FourFiles : RunFixture {
  using RunFixture::RunFixture;
  std::vector<std::string> rels = {"DCIM/IMG_0001.JPG", "DCIM/IMG_0002.JPG", "DCIM/IMG_0003.JPG",
                                   "DCIM/IMG_0004.JPG"};
  std::vector<std::string> bytes = {add(rels[0], 1000), add(rels[1], 300'000),
                                    add(rels[2], 200'000), add(rels[3], 4000)};
  std::string cardBefore = test::treeHash(card);

  std::string name(int i) const { return fs::path(rels[i]).filename().string(); }
  void expectComplete(int copy) const { RunFixture::expectComplete(copy, rels, bytes); }
  void expectCardUntouched() const { EXPECT_EQ(test::treeHash(card), cardBefore); }
  /// The next run, with no fault, ends clear with both copies complete, its journal gone and the
  /// card untouched; alreadyPresent, when given, is how many files it found there already.
  void expectNextRunClear(std::optional<int> alreadyPresent = std::nullopt) {
    hooks = {};
    Outcome next = perform();
    ASSERT_TRUE(next.summary) << next.otherError;
    EXPECT_EQ(next.summary->verdict, RunVerdict::clearCard(2));
    if (alreadyPresent) {
      EXPECT_EQ(next.summary->alreadyPresent, *alreadyPresent);
      EXPECT_EQ(next.summary->copied, 4 - *alreadyPresent);
    }
    expectComplete(1);  // no second name, no partial file, each file recorded once
    expectComplete(2);
    EXPECT_EQ(journalEntries(), std::vector<std::string>{});
    expectCardUntouched();
  }
};

// A card whose file at one path reads as another (a folder: it opens, and every read fails).
struct CardReadingAs : FolderSource {
  std::string rel;
  fs::path instead;
  CardReadingAs(fs::path root, std::string r, fs::path i)
      : FolderSource(std::move(root)), rel(std::move(r)), instead(std::move(i)) {}
  fs::path fileURL(const SourceFile& file, const fs::path& staging) const override {
    return file.rel == rel ? instead : FolderSource::fileURL(file, staging);
  }
};

// Adds a line for each file on the copies that neither the saved journal of jobId nor a manifest
// knows of (partial files too when asked): what a process dying now, at rel, would leave for the
// next run.
void addUnknownOnCopies(const RunFixture& f, const std::string& jobId, const std::string& rel,
                        bool partials, std::vector<std::string>& unknown) {
  // The run saves its journal and moves files on other threads while this looks: the journal is
  // read before the copies are listed and again after, and the manifests last. A file placed
  // while the copies were listed is in the second journal (saved before its move) or, once its
  // record left the journal, in its manifest (written first); a partial file in one journal or the
  // other (its name was saved before it was made and leaves only once it is moved).
  std::optional<JobJournal> before = f.journalOf(jobId);
  if (!before) {
    unknown.push_back("no saved journal at " + rel);
    return;
  }
  std::vector<std::pair<fs::path, std::vector<fs::directory_entry>>> listed;
  for (const fs::path& root : f.copies) {
    std::vector<fs::directory_entry> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      std::error_code gone;
      if (entry.is_regular_file(gone)) files.push_back(entry);
    }
    listed.emplace_back(root, std::move(files));
  }
  std::optional<JobJournal> after = f.journalOf(jobId);
  for (const auto& [root, files] : listed) {
    std::set<std::string> known;
    std::set<std::string> listedPartials;
    for (const std::optional<JobJournal>* journal : {&before, &after}) {
      if (!*journal) continue;
      for (const JournalPlaced& placed : (*journal)->placed) {
        if (placed.copyRoot == root.string()) known.insert(placed.path);
      }
      listedPartials.insert((*journal)->partials.begin(), (*journal)->partials.end());
    }
    for (const ManifestEntry& entry : Manifest::load(root).entries) known.insert(entry.path);
    for (const fs::directory_entry& entry : files) {
      const std::string path = entry.path().string();
      const std::string below = entry.path().lexically_relative(root).string();
      if (path.ends_with(".vessik-partial")) {
        if (partials && !listedPartials.contains(path)) {
          unknown.push_back("partial " + below + " at " + rel);
        }
      } else if (below != "vessik-manifest.json" && !known.contains(below) &&
                 !test::isTransientName(entry.path().filename().string())) {
        unknown.push_back("placed " + below + " at " + rel);
      }
    }
  }
}

// Runs the request in a child process that one of the fixture's hooks ends (::_exit(0)) partway, as
// a process killed there: fails when the child never reached it.
::testing::AssertionResult diesInAHook(const RunFixture& f, const RunRequest& request) {
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child < 0) return ::testing::AssertionFailure() << "no child process";
  if (child == 0) {
    f.perform(request);
    ::_exit(1);  // the hook was never reached
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return ::testing::AssertionFailure() << "no status";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return ::testing::AssertionFailure() << "the child did not end in its hook";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(RunFaults, DamagedWriteIsCopiedAgainAndThenVerified) {
  FourFiles f;
  f.hooks.corruptWrite = [&](const std::string& rel, int copy, int attempt) {
    return rel == f.rels[1] && copy == 2 && attempt == 1;
  };
  Outcome run = f.perform();
  ASSERT_TRUE(run.summary) << run.otherError;
  EXPECT_EQ(run.retries(), (std::vector<RetryEvent>{{2, f.rels[1], 1}}));
  EXPECT_EQ(run.summary->verdict, RunVerdict::clearCard(2));
  EXPECT_EQ(run.summary->copied, 4);
  f.expectComplete(1);
  f.expectComplete(2);
  f.expectCardUntouched();
}

TEST(RunFaults, WriteDamagedOnEveryAttemptFailsThatFileOnThatCopyOnly) {
  FourFiles f;
  f.hooks.corruptWrite = [&](const std::string& rel, int copy, int) {
    return rel == f.rels[1] && copy == 2;
  };
  Outcome run = f.perform();
  ASSERT_TRUE(run.summary) << run.otherError;
  EXPECT_EQ(run.retries(),
            (std::vector<RetryEvent>{{2, f.rels[1], 1}, {2, f.rels[1], 2}, {2, f.rels[1], 3}}));
  EXPECT_EQ(run.filesOf(2)[1],
            (FileEvent{2, f.rels[1], sha256Hex(f.bytes[1]), CopyCheck::mismatch, {}, {}}));
  std::vector<FailedFile> failed = {{f.rels[1], 2}};
  EXPECT_EQ(run.summary->failed, failed);
  EXPECT_EQ(run.summary->verdict, RunVerdict::notSafe(NotSafeReason::mismatch(failed)));
  EXPECT_EQ(run.summary->verifiedCopies, std::vector<int>{1});
  EXPECT_EQ(run.summary->copied, 4) << "the file is verified on copy 1";
  f.expectComplete(1);
  EXPECT_FALSE(fs::exists(f.landed(2, f.name(1))));
  EXPECT_FALSE(fs::exists(f.landed(2, f.name(1) + ".vessik-partial")));
  EXPECT_EQ(f.journalEntries(), std::vector<std::string>{}) << "no partial file is left listed";
  f.expectCardUntouched();
}

TEST(RunFaults, DrivePulledInTheMiddleOfAFileLosesThatCopyAndTheOtherGoesOn) {
  FourFiles f;
  int chunks = 0;
  f.hooks.pullDrive = [&](const std::string& rel, int copy) {
    return rel == f.rels[1] && copy == 2 && ++chunks > 2;  // two chunks got there
  };
  Outcome run = f.perform();
  ASSERT_TRUE(run.summary) << run.otherError;
  // Copy 2 keeps the item before; the cut item gets driveLost with the whole file's hash; later
  // items are not tried on it at all.
  // (the cut item's event comes as the item ends, the earlier item's with the commit after).
  std::vector<FileEvent> copy2 = run.filesOf(2);
  ASSERT_EQ(copy2.size(), 2u);
  EXPECT_EQ(copy2[0],
            (FileEvent{2, f.rels[1], sha256Hex(f.bytes[1]), CopyCheck::driveLost, {}, {}}));
  EXPECT_EQ(copy2[1].sourcePath, f.rels[0]);
  EXPECT_EQ(copy2[1].check, CopyCheck::ok);
  EXPECT_EQ(run.summary->verdict, RunVerdict::notSafe(NotSafeReason::driveLost({2})));
  EXPECT_EQ(run.summary->lostCopies, std::vector<int>{2});
  EXPECT_EQ(run.summary->verifiedCopies, std::vector<int>{1});
  f.expectComplete(1);

  // The cut partial file stays listed in a journal marked finished, for the next run to clean.
  fs::path partial = f.landed(2, f.name(1) + ".vessik-partial");
  EXPECT_TRUE(fs::exists(partial));
  auto journal = f.journalOf(run.summary->jobId);
  ASSERT_TRUE(journal);
  EXPECT_TRUE(journal->finished);
  EXPECT_EQ(journal->partials, std::vector<std::string>{partial.string()});

  // With the drive back, the next run cleans up and completes copy 2 without a second name.
  f.expectNextRunClear();
}

TEST(RunFaults, CopyFillingUpWithAFileAlreadyHandedOnLosesThatCopy) {
  // Each file is one chunk, so the failed write is found after its item ended, while the next
  // one is read: the copy must still be lost, not read back as a mismatch or called safe. Small
  // files go to each copy's maker; a photo of a few megabytes to the writing threads.
  struct Case {
    const char* name;
    int chunk;
    std::size_t second;  // the file that does not fit
    const char* drive;
  };
  for (const Case& c :
       {Case{"made by the copy's maker", 1024 * 1024, 200 * 1024, "256k"},
        Case{"written by the writing threads", 4 * 1024 * 1024, 2 * 1024 * 1024 + 5, "1m"}}) {
    SCOPED_TRACE(c.name);
    RunFixture f;
    const std::vector<std::string> rels = {"DCIM/IMG_0001.JPG", "DCIM/IMG_0002.JPG",
                                           "DCIM/IMG_0003.JPG"};
    const std::vector<std::string> bytes = {f.add(rels[0], 96 * 1024), f.add(rels[1], c.second),
                                            f.add(rels[2], 8 * 1024)};
    const std::string cardBefore = test::treeHash(f.card);
    auto result = test::withSmallDrive(f.copies[1], c.drive, [&] {
      Problems problems;
      Outcome run = f.perform(f.request(c.chunk));
      if (!run.summary) return "no summary: " + run.otherError;
      problems.check(run.summary->verdict == RunVerdict::notSafe(NotSafeReason::driveLost(
                                                 {2}, {{2, "full", "No space left on device"}})),
                     "copy 2 is lost as full, not gone");
      problems.check(run.summary->lostCopies == std::vector<int>{2}, "lostCopies is {2}");
      problems.check(run.summary->verifiedCopies == std::vector<int>{1}, "copy 1 is verified");
      problems.check(run.retries().empty(), "nothing is copied again");
      const std::vector<FileEvent> copy2 = run.filesOf(2);
      const FileEvent cut{2, rels[1], sha256Hex(bytes[1]), CopyCheck::driveLost, {}, {}};
      problems.check(std::find(copy2.begin(), copy2.end(), cut) != copy2.end(),
                     "the cut file is driveLost on copy 2");
      problems.check(!fs::exists(f.landed(2, "IMG_0002.JPG")), "the cut file has no final name");
      for (int i = 0; i < 3; ++i) {
        problems.check(
            test::readFile(f.landed(1, fs::path(rels[i]).filename().string())) == bytes[i],
            rels[i] + " is whole on copy 1");
      }
      return problems.text;
    });
    if (!result) GTEST_SKIP() << "this machine refuses a private tmpfs";
    EXPECT_EQ(*result, "");
    EXPECT_EQ(test::treeHash(f.card), cardBefore);
  }
}

TEST(RunFaults, CopyFillingUpWithAFileItSeemedToHoldLosesThatCopy) {
  // Copy 2 holds a file of the same name and size from an earlier card, so the card's file is
  // written there only once its hash shows the copy lacks it: that write fails on a full drive
  // after the item ended, and the copy must still be lost, not read back or called safe.
  RunFixture f;
  f.add("DCIM/100CAM/IMG_0002.JPG", 200 * 1024);
  auto result = test::withSmallDrive(f.copies[1], "400k", [&] {
    Problems problems;
    Outcome earlier = f.perform(f.request(1024 * 1024));
    if (!earlier.summary || earlier.summary->verdict != RunVerdict::clearCard(2)) {
      return std::string("the earlier card did not reach both copies");
    }
    fs::remove_all(f.card / "DCIM/100CAM");
    const std::string rel = "DCIM/101CAM/IMG_0002.JPG";
    const std::string bytes = f.add(rel, 200 * 1024);
    f.add("DCIM/101CAM/IMG_0001.JPG", 96 * 1024);
    f.add("DCIM/101CAM/IMG_0003.JPG", 8 * 1024);
    Outcome run = f.perform(f.request(1024 * 1024));
    if (!run.summary) return "no summary: " + run.otherError;
    problems.check(run.summary->verdict == RunVerdict::notSafe(NotSafeReason::driveLost(
                                               {2}, {{2, "full", "No space left on device"}})),
                   "copy 2 is lost as full");
    problems.check(run.summary->verifiedCopies == std::vector<int>{1}, "copy 1 is verified");
    const std::vector<FileEvent> copy2 = run.filesOf(2);
    const FileEvent cut{2, rel, sha256Hex(bytes), CopyCheck::driveLost, {}, {}};
    problems.check(std::find(copy2.begin(), copy2.end(), cut) != copy2.end(),
                   "the file is driveLost on copy 2");
    problems.check(test::readFile(f.landed(1, "IMG_0002_2.JPG")) == bytes, "it is whole on copy 1");
    problems.check(!fs::exists(f.landed(2, "IMG_0002_2.JPG")), "it has no final name on copy 2");
    return problems.text;
  });
  if (!result) GTEST_SKIP() << "this machine refuses a private tmpfs";
  EXPECT_EQ(*result, "");
}

TEST(RunFaults, FailedSyncLosesTheCopyWithoutReadingItBack) {
  FourFiles f;
  f.hooks.failSync = [](int copy) { return copy == 2; };
  int readBacks2 = 0;
  f.hooks.corruptWrite = [&](const std::string&, int copy, int) {
    readBacks2 += copy == 2 ? 1 : 0;
    return false;
  };
  Outcome run = f.perform();
  ASSERT_TRUE(run.summary) << run.otherError;
  EXPECT_EQ(readBacks2, 0);
  for (const auto& file : run.filesOf(2)) EXPECT_EQ(file.check, CopyCheck::driveLost);
  EXPECT_EQ(run.filesOf(2).size(), 4u);
  EXPECT_EQ(run.summary->verdict, RunVerdict::notSafe(NotSafeReason::driveLost({2})));
  EXPECT_EQ(run.summary->copied, 4);
  f.expectComplete(1);
  auto journal = f.journalOf(run.summary->jobId);
  ASSERT_TRUE(journal);
  EXPECT_EQ(journal->partials.size(), 4u);
  EXPECT_TRUE(journal->finished);
}

TEST(RunFaults, ACopyWithALinkedFolderOnTheWayIsLostByNameAndNothingLandsWhereItLeads) {
  // A folder of copy 2's dated path is a link to a canary folder beside the drives, either before
  // anything was placed, or after a first run placed every file there (the folder then moved out
  // and linked back): its manifest lists files the copy no longer holds.
  struct Case {
    const char* what;
    const char* linked;
    bool placedBefore;
  };
  const Case cases[] = {
      {"the year folder", "2024", false},
      {"the month folder", "2024/2024-05", false},
      {"the year folder, its files recorded", "2024", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FourFiles f;
    const fs::path canary = f.dir / "canary";
    test::writeFile(canary / "mine.txt", "mine");
    if (c.placedBefore) {
      ASSERT_TRUE(f.perform().summary);
      fs::rename(f.copies[1] / c.linked, canary / "moved");
    }
    fs::create_directories((f.copies[1] / c.linked).parent_path());
    fs::create_directory_symlink(c.placedBefore ? canary / "moved" : canary,
                                 f.copies[1] / c.linked);
    const std::string before = test::treeHash(canary);
    Outcome run = f.perform();
    ASSERT_TRUE(run.summary) << run.otherError;
    const std::string words =
        std::string(c.linked) +
        " on Copy 2 is a link; Vessik writes only into real folders on a drive";
    EXPECT_EQ(run.summary->verdict,
              RunVerdict::notSafe(NotSafeReason::driveLost({2}, {{2, "notWritable", words}})));
    for (const auto& file : run.filesOf(2)) EXPECT_NE(file.check, CopyCheck::alreadyPresent);
    f.expectComplete(1);
    EXPECT_EQ(test::treeHash(canary), before);
    f.expectCardUntouched();
  }
}

TEST(RunFaults, CopyWhoseFolderCannotBeMadeIsLostAndTheOtherCopyCompletes) {
  FourFiles f;
  // A file where copy 2's dated folder must go.
  test::writeFile(f.copies[1] / "2024", "in the way");
  Outcome run = f.perform();
  ASSERT_TRUE(run.summary) << run.otherError;
  EXPECT_EQ(run.filesOf(2).size(), 1u);
  EXPECT_EQ(run.filesOf(2)[0].check, CopyCheck::driveLost);
  // The drive is there and refused the folder: not writable, in the system's words.
  EXPECT_EQ(run.summary->verdict, RunVerdict::notSafe(NotSafeReason::driveLost(
                                      {2}, {{2, "notWritable", "Not a directory"}})));
  f.expectComplete(1);
}

// Small files are made on each copy a few items behind the one read: once a copy fails one, the
// files handed to it after that one are neither kept, reported nor left behind there.
TEST(RunFaults, SmallFilesHandedOnAfterACopyFailedOneCountAsNeverGivenToIt) {
  struct Case {
    std::string fault;
    std::string kind;
    std::string words;
  };
  for (const Case& c : {Case{"folder", "notWritable", "Not a directory"},
                        Case{"full", "full", "No space left on device"}}) {
    SCOPED_TRACE(c.fault);
    VESSIK_EXPECT_ISOLATED([&c] {
      RunFixture f;
      std::vector<std::string> rels, bytes;
      for (int i = 1; i <= 12; ++i) {
        rels.push_back(fmt::format("DCIM/IMG_{:04}.JPG", i));
        bytes.push_back(f.add(rels.back(), 20'000));
      }
      if (c.fault == "folder") {
        test::writeFile(f.copies[1] / "2024", "in the way");  // where the dated folder must go
      } else {
        ASSERT_TRUE(mountTmpfs(f.copies[1], "size=96k"));
      }
      Outcome run = f.perform();
      ASSERT_TRUE(run.summary) << run.otherError;
      EXPECT_EQ(run.summary->verdict,
                RunVerdict::notSafe(NotSafeReason::driveLost({2}, {{2, c.kind, c.words}})));
      // The files before the one that failed are verified there, and none after it is reported.
      const std::vector<FileEvent> onTwo = run.filesOf(2);
      const auto lost = std::find_if(onTwo.begin(), onTwo.end(), [](const FileEvent& file) {
        return file.check == CopyCheck::driveLost;
      });
      ASSERT_NE(lost, onTwo.end());
      for (const FileEvent& file : onTwo) {
        if (&file == &*lost) continue;
        EXPECT_EQ(file.check, CopyCheck::ok) << file.sourcePath;
        EXPECT_LT(file.sourcePath, lost->sourcePath);
      }
      // At most the failed file's partial stays, listed for a recovery.
      int partials = 0;
      for (const auto& entry : fs::recursive_directory_iterator(f.copies[1])) {
        if (entry.path().string().ends_with(".vessik-partial")) ++partials;
      }
      EXPECT_LE(partials, 1);
      f.expectComplete(1, rels, bytes);
    });
  }
}

TEST(RunFaults, CopyWhoseFoldersAreReadOnlyIsNotWritableAndTheOtherCopyCompletes) {
  VESSIK_EXPECT_ISOLATED([] {
    FourFiles f;
    // The copy's top takes the write test; the year folder, read-only, takes nothing.
    ASSERT_TRUE(mountTmpfs(f.copies[1] / "2024", "size=1m", MS_RDONLY));
    Outcome run = f.perform();
    ASSERT_TRUE(run.summary) << run.otherError;
    EXPECT_EQ(run.summary->verdict, RunVerdict::notSafe(NotSafeReason::driveLost(
                                        {2}, {{2, "notWritable", "Read-only file system"}})));
    EXPECT_EQ(run.summary->verifiedCopies, std::vector<int>{1});
    f.expectComplete(1);
  });
}

// A copy lost while a batch is synced was given the next batch already: that batch's writes on it
// are neither placed, recorded nor reported, and leave no partial file behind.
TEST(RunFaults, CopyLostWhileABatchIsSyncedTakesNothingOfTheBatchAfter) {
  RunFixture f;
  std::vector<std::string> rels;
  const std::size_t firstBatch = testBatchWrites / 2;  // items, on two copies
  for (std::size_t i = 0; i < firstBatch + 8; ++i) {
    rels.push_back(fmt::format("DCIM/IMG_{:04}.JPG", i));
    f.add(rels.back(), 1000 + static_cast<std::size_t>(i));
  }
  int syncs = 0;
  f.hooks.failSync = [&](int copy) { return copy == 2 && ++syncs == 1; };
  Outcome run = f.perform();
  ASSERT_TRUE(run.summary) << run.otherError;
  ASSERT_EQ(syncs, 2) << "the second batch went to copy 2 before the first one's sync failed";

  const std::vector<FileEvent> copy2 = run.filesOf(2);
  ASSERT_EQ(copy2.size(), firstBatch);
  std::vector<std::string> partials;
  for (std::size_t i = 0; i < copy2.size(); ++i) {
    EXPECT_EQ(copy2[i].sourcePath, rels[i]);
    EXPECT_EQ(copy2[i].check, CopyCheck::driveLost);
    partials.push_back(std::string(cardFolder) + "/" + fs::path(rels[i]).filename().string() +
                       ".vessik-partial");
  }
  EXPECT_EQ(f.filesOn(2), partials) << "only the first batch's partials, kept for a recovery";
  auto journal = f.journalOf(run.summary->jobId);
  ASSERT_TRUE(journal);
  EXPECT_TRUE(journal->finished);
  EXPECT_EQ(journal->partials.size(), firstBatch);
  EXPECT_TRUE(journal->placed.empty());

  EXPECT_EQ(run.summary->verdict, RunVerdict::notSafe(NotSafeReason::driveLost({2})));
  EXPECT_EQ(run.summary->copied, static_cast<int>(rels.size()));
  EXPECT_EQ(run.filesOf(1).size(), rels.size());
  EXPECT_EQ(Manifest::load(f.copies[0]).entries.size(), rels.size());
}

// A batch's sync runs while the batch before it is still read back. Every file is read back once
// by its own batch's checker (one it missed is read again when placed), and a copy whose sync
// fails at a later batch keeps what the batches before placed on it and loses that batch's files.
TEST(RunFaults, EachBatchIsReadBackOnceAfterItsOwnSyncAndALaterFailedSyncLosesFromItsBatchOn) {
  struct Case {
    const char* what;
    int failsAt;  // copy 2's batch whose sync fails, counted from 1; 0: none
  };
  const Case cases[] = {
      {"every sync succeeds", 0}, {"the second sync fails", 2}, {"the fourth sync fails", 4}};
  constexpr int files = 70;
  // Copy 2's batch syncs, through a partial file of the batch: the one counted fails.
  struct FailingBatchSync : FileOps {
    std::string below;
    int failsAt = 0;
    std::atomic<int> syncs{0};
    int syncFileSystem(int fd) override {
      std::error_code ec;
      const std::string file = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
      if (!ec && file.starts_with(below) && file.ends_with(".vessik-partial") &&
          ++syncs == failsAt) {
        errno = EIO;
        return -1;
      }
      return FileOps::syncFileSystem(fd);
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunFixture f;
    std::vector<std::string> rels;
    for (int i = 0; i < files; ++i) {
      rels.push_back(fmt::format("DCIM/IMG_{:04}.JPG", i));
      f.add(rels.back(), 3000);
    }
    // Copy 2 on a file system of its own, whose sync is its alone; a low open-file limit makes
    // batches of a few files.
    const std::optional<std::string> problems = test::withSmallDrive(f.copies[1], "4m", [&] {
      const rlimit low{128, 128};
      if (::setrlimit(RLIMIT_NOFILE, &low) != 0) return std::string("no open-file limit");
      FailingBatchSync failing;
      failing.below = f.copies[1].string() + "/";
      failing.failsAt = c.failsAt;
      ScopedFileOps scope(failing);
      test::Problems p;
      std::vector<int> batches;  // files a batch, each on both copies
      f.hooks.syncBatch = [&](int writes) { batches.push_back(writes / 2); };
      // Asked for each file's first read-back: once when its batch is handed over, and again only
      // if the placing finds that the checker did not read it.
      std::map<std::pair<std::string, int>, int> firstReads;
      f.hooks.corruptWrite = [&](const std::string& rel, int copy, int attempt) {
        if (attempt == 1) ++firstReads[{rel, copy}];
        return false;
      };
      Outcome run = f.perform();
      if (!run.summary) return "the run ended early: " + run.otherError;
      p.check(batches.size() >= 5, fmt::format("{} batches", batches.size()));
      p.check(failing.syncs >= c.failsAt,
              fmt::format("copy 2 synced {} batches", failing.syncs.load()));
      for (const auto& [file, reads] : firstReads) {
        p.check(reads == 1, fmt::format("{} on copy {} read back {} times as its batch's",
                                        file.first, file.second, reads));
      }
      for (const std::string& rel : rels) {
        p.check(firstReads.contains({rel, 1}), rel + " never read back on copy 1");
      }
      p.check(run.filesOf(1).size() == rels.size(), "copy 1 lacks files");
      p.check(Manifest::load(f.copies[0]).entries.size() == rels.size(),
              "copy 1's manifest lacks files");
      if (c.failsAt == 0) {
        p.check(run.summary->verdict == RunVerdict::clearCard(2), "not clear");
        p.check(Manifest::load(f.copies[1]).entries.size() == rels.size(),
                "copy 2's manifest lacks files");
        return p.text;
      }
      p.check(run.summary->verdict == RunVerdict::notSafe(NotSafeReason::driveLost({2})),
              "copy 2 not lost");
      const auto before = static_cast<std::size_t>(
          std::accumulate(batches.begin(), batches.begin() + c.failsAt - 1, 0));
      const auto lost = static_cast<std::size_t>(batches[c.failsAt - 1]);
      const std::vector<FileEvent> copy2 = run.filesOf(2);
      p.check(copy2.size() == before + lost,
              fmt::format("{} files reported on copy 2, not {}", copy2.size(), before + lost));
      for (std::size_t i = 0; i < copy2.size() && i < before + lost; ++i) {
        const CopyCheck expected = i < before ? CopyCheck::ok : CopyCheck::driveLost;
        p.check(copy2[i].sourcePath == rels[i] && copy2[i].check == expected,
                copy2[i].sourcePath + " has the wrong check on copy 2");
      }
      p.check(Manifest::load(f.copies[1]).entries.size() == before,
              "copy 2's manifest lacks the batches before the failed sync");
      return p.text;
    });
    if (!problems || *problems == "no open-file limit") {
      GTEST_SKIP() << "this machine refuses a private tmpfs or a lower open-file limit";
    }
    EXPECT_EQ(*problems, "");
  }
}

// A card file that cannot be read when its turn comes fails on every copy with the system's words
// for why, and leaves no partial file; the card's other files reach both copies.
TEST(RunFaults, CardFileThatCannotBeReadFailsOnEveryCopyAndTheOthersGoOn) {
  struct Case {
    const char* name;
    bool removed;
    const char* error;
  };
  for (const Case& c : {Case{"removed after the listing", true, "No such file or directory"},
                        Case{"every read fails", false, "Is a directory"}}) {
    SCOPED_TRACE(c.name);
    FourFiles f;
    RunRequest request = f.request();
    if (c.removed) {
      f.hooks.afterChunk = [&](const std::string& rel) {
        if (rel == f.rels[0]) fs::remove(f.card / f.rels[2]);
      };
    } else {
      // On the card (hidden, so never listed): a card file is read only where the card holds it.
      fs::create_directories(f.card / ".a-folder");
      request.device = std::make_shared<CardReadingAs>(f.card, f.rels[2], f.card / ".a-folder");
    }
    Outcome run = f.perform(request);
    ASSERT_TRUE(run.summary) << run.otherError;

    const std::vector<FailedFile> failed = {{f.rels[2], 1, c.error}, {f.rels[2], 2, c.error}};
    EXPECT_EQ(run.summary->failed, failed);
    // A card that lost a file has changed, which the verdict says first.
    EXPECT_EQ(run.summary->verdict,
              RunVerdict::notSafe(c.removed ? NotSafeReason::cardChanged()
                                            : NotSafeReason::mismatch(failed)));
    EXPECT_EQ(run.summary->copied, 3);
    for (int copy : {1, 2}) {
      const std::vector<FileEvent> files = run.filesOf(copy);
      const FileEvent unread{copy, f.rels[2], "", CopyCheck::mismatch, {}, {}};
      EXPECT_EQ(std::count(files.begin(), files.end(), unread), 1) << "copy " << copy;
      EXPECT_EQ(files.size(), 4u);
      std::vector<std::string> expected;
      for (int i : {0, 1, 3}) expected.push_back(std::string(cardFolder) + "/" + f.name(i));
      expected.push_back("vessik-manifest.json");
      EXPECT_EQ(f.filesOn(copy), expected) << "no partial file is left on copy " << copy;
    }
    EXPECT_EQ(f.journalEntries(), std::vector<std::string>{});
  }
}

TEST(RunFaults, SimulatedCrashCommitsWhatWasWrittenAndTheNextRunFinishesTheJob) {
  FourFiles f;
  f.hooks.crashAfter = [&](const std::string& rel) { return rel == f.rels[1]; };
  RunRequest request = f.request();
  Outcome crashed = f.perform(request);
  ASSERT_TRUE(crashed.endedWith(EngineError::Case::simulatedCrash));
  EXPECT_EQ(crashed.count(Kind::summary), 0);
  EXPECT_EQ(crashed.count(Kind::error), 0);
  EXPECT_EQ(crashed.files().size(), 4u) << "both items are placed on both copies";
  EXPECT_EQ(Manifest::load(f.copies[0]).entries.size(), 2u);
  EXPECT_TRUE(f.journalOf(request.jobId)) << "the journal is left as a crashed job leaves it";

  f.expectNextRunClear(2);
}

TEST(RunFaults, ProcessDyingDuringAReadBackLeavesWhatTheNextRunFinishes) {
  FourFiles f;
  // The third file's first read-back on copy 1 fails, and the child dies as it is about to read it
  // back again: the first two files are placed on both copies but not yet in the manifests, the
  // last two are partial files.
  f.hooks.corruptWrite = [&](const std::string& rel, int copy, int attempt) {
    if (rel != f.rels[2] || copy != 1) return false;
    if (attempt > 1) ::_exit(0);
    return true;
  };
  ASSERT_TRUE(diesInAHook(f, f.request()));
  ASSERT_TRUE(fs::exists(f.landed(1, f.name(0))));
  ASSERT_TRUE(fs::exists(f.landed(2, f.name(3) + ".vessik-partial")));
  ASSERT_EQ(Manifest::load(f.copies[0]).entries.size(), 0u);

  // The last file matched at its first read-back on both copies and was recorded before any move:
  // the next run's replay places its partials by those records, so only the third is copied.
  f.expectNextRunClear(3);
}

// A run saved its batch's records and died before its first move; meanwhile another job wrote
// other bytes of the same sizes at those names on copy 1. The next run records no file for bytes
// it does not hold: every manifest entry names its bytes at its path, and the card's files are
// copied again.
TEST(RunFaults, AJobDeadBeforeItsMovesLeavesNoRecordForAnotherJobsBytesAtItsNames) {
  // The drives tell their identity, so records are checked on the drive they were placed on.
  struct NamedVolumes : test::plan::FakeVolumes {
    std::optional<std::string> volumeUUID(const fs::path&) const override { return "uuid-1"; }
  };
  FourFiles f;
  auto named = std::make_shared<NamedVolumes>();
  named->disks = f.volumes->disks;
  f.volumes = named;
  f.hooks.placing = [&](const std::string&, int) {
    for (std::size_t i = 0; i < f.rels.size(); ++i) {
      test::writeFile(f.landed(1, f.name(static_cast<int>(i))),
                      content("another card", f.bytes[i].size()));
    }
    ::_exit(0);
  };
  const RunRequest request = f.request();
  ASSERT_TRUE(diesInAHook(f, request));
  // The save before the moves notes the file the run made at each listed name, where the file
  // system keeps inode generations: a recovery deletes only those.
  const std::optional<JobJournal> dead = f.journalOf(request.jobId);
  ASSERT_TRUE(dead);
  EXPECT_EQ(dead->partials.size(), 2 * f.rels.size());
  for (const std::string& partial : dead->partials) {
    const std::optional<FileIdentity> made = identityAt(partial);
    ASSERT_TRUE(made) << partial;
    if (made->generation != 0) {
      EXPECT_EQ(dead->made.at(partial), fmt::format("{}:{}", made->inode, made->generation));
    }
  }

  f.hooks = {};
  Outcome next = f.perform();
  ASSERT_TRUE(next.summary) << next.otherError;
  EXPECT_EQ(next.summary->verdict, RunVerdict::clearCard(2));
  for (const fs::path& copy : f.copies) {
    std::set<std::string> hashes;
    for (const ManifestEntry& entry : Manifest::load(copy).entries) {
      EXPECT_EQ(sha256OfFile(copy / entry.path, 1 << 16), entry.sha256) << entry.path;
      hashes.insert(entry.sha256);
    }
    for (const std::string& bytes : f.bytes) EXPECT_TRUE(hashes.contains(sha256Hex(bytes)));
  }
  f.expectCardUntouched();
}

TEST(RunFaults, StopInTheMiddleOfAFileKeepsTheFilesAlreadyWritten) {
  FourFiles f;
  RunControl control;
  f.hooks.afterChunk = [&](const std::string& rel) {
    if (rel == f.rels[2]) control.stop();
  };
  RunRequest request = f.request();
  Outcome run = f.perform(request, &control);
  ASSERT_TRUE(run.endedWith(EngineError::Case::stopped));
  // The cut item is named, then the two items written before it are still verified and placed.
  const std::vector<std::string> names = run.names();
  std::vector<std::string> tail(names.end() - 5, names.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"stopped", "file", "file", "file", "file"}));
  for (const auto& event : run.events) {
    if (event.kind() == Kind::stopped) {
      EXPECT_EQ(event.get<Kind::stopped>(), ControlEvent{f.rels[2]});
    }
  }
  EXPECT_EQ(run.count(Kind::summary), 0);
  EXPECT_EQ(run.count(Kind::paused), 0);
  for (int copy : {1, 2}) {
    EXPECT_EQ(f.filesOn(copy), (std::vector<std::string>{std::string(cardFolder) + "/" + f.name(0),
                                                         std::string(cardFolder) + "/" + f.name(1),
                                                         "vessik-manifest.json"}));
  }
  auto journal = f.journalOf(request.jobId);
  ASSERT_TRUE(journal);
  EXPECT_TRUE(journal->partials.empty());
  EXPECT_FALSE(journal->finished);

  f.expectNextRunClear();
}

// The names of batches planned ahead are saved before their files are made; a stop keeps in its
// journal only the partial files it made, so no recovery of it deletes another job's file at a
// name it never used.
TEST(RunFaults, AStoppedRunsJournalListsOnlyPartialFilesItMade) {
  constexpr int files = static_cast<int>(testBatchWrites) + 16;  // three batches on two copies
  for (const int stopAt : {2, static_cast<int>(testBatchWrites) / 2 + 5}) {
    SCOPED_TRACE("stopped at item " + std::to_string(stopAt));
    RunFixture f;
    for (int i = 0; i < files; ++i) f.add(fmt::format("DCIM/IMG_{:04}.JPG", i), 3000);
    RunControl control;
    int items = 0;
    f.hooks.afterChunk = [&](const std::string&) {
      if (++items == stopAt) control.stop();
    };
    const RunRequest request = f.request();
    Outcome run = f.perform(request, &control);
    ASSERT_TRUE(run.endedWith(EngineError::Case::stopped)) << run.otherError;
    if (auto journal = f.journalOf(request.jobId)) {
      for (const std::string& partial : journal->partials) {
        EXPECT_TRUE(fs::exists(partial)) << "listed, never made: " << partial;
      }
    }
    f.hooks = {};
    Outcome next = f.perform();
    ASSERT_TRUE(next.summary) << next.otherError;
    EXPECT_EQ(next.summary->verdict, RunVerdict::clearCard(2));
  }
}

TEST(RunFaults, CardChangedDuringTheRunIsNeverCalledClear) {
  FourFiles f;
  f.hooks.afterChunk = [&](const std::string& rel) {
    if (rel == f.rels[1]) test::setModificationTime(f.card / f.rels[3], cardDay + 60);
  };
  Outcome run = f.perform();
  ASSERT_TRUE(run.summary);
  EXPECT_EQ(run.events[run.events.size() - 2], EngineEvent::cardCheck(CardCheckEvent{4, false}));
  EXPECT_FALSE(run.summary->cardUntouched);
  EXPECT_EQ(run.summary->verdict, RunVerdict::notSafe(NotSafeReason::cardChanged()));
}

// The card is looked at again only once it is read no more: the last file, read a second time
// after its copy read back wrong at the run's end, is read before that look, and the card changed
// once that copy is written again is found changed.
TEST(RunFaults, CardChangedAfterItsLastFileIsCopiedAgainIsNeverCalledClear) {
  FourFiles f;
  f.hooks.corruptWrite = [&](const std::string& rel, int copy, int attempt) {
    if (rel != f.rels[3] || copy != 2) return false;
    if (attempt == 2) test::setModificationTime(f.card / f.rels[0], cardDay + 60);
    return attempt == 1;
  };
  Outcome run = f.perform();
  ASSERT_TRUE(run.summary) << run.otherError;
  EXPECT_EQ(run.retries(), (std::vector<RetryEvent>{{2, f.rels[3], 1}}));
  EXPECT_EQ(run.events[run.events.size() - 2], EngineEvent::cardCheck(CardCheckEvent{4, false}));
  EXPECT_EQ(run.summary->verdict, RunVerdict::notSafe(NotSafeReason::cardChanged()));
}

TEST(RunFaults, NoSpaceLeftOnASmallCopyLosesItAndTheOtherCopyCompletes) {
  VESSIK_EXPECT_ISOLATED([] {
    FourFiles f;  // 505,000 bytes in all
    ASSERT_TRUE(mountTmpfs(f.copies[1], "size=256k"));
    // The fake inspector reports no free space, so the run starts and meets the real end.
    Outcome run = f.perform();
    ASSERT_TRUE(run.summary) << run.otherError;
    EXPECT_EQ(run.summary->verdict, RunVerdict::notSafe(NotSafeReason::driveLost(
                                        {2}, {{2, "full", "No space left on device"}})));
    EXPECT_EQ(run.summary->verifiedCopies, std::vector<int>{1});
    EXPECT_EQ(run.filesOf(2)[0].sourcePath, f.rels[1]);
    EXPECT_EQ(run.filesOf(2)[0].check, CopyCheck::driveLost);
    f.expectComplete(1);
    f.expectCardUntouched();
  });
}

namespace {

/// Writes file until its file system has no room left.
void takeTheRestOf(const fs::path& file) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string block(64 * 1024, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  ::close(fd);
}

}  // namespace

// The manifest of a copy that filled up cannot take the last files placed on it: their records
// stay in the journal, which the next run replays, so nothing is copied again under a second name.
TEST(RunFaults, FilesWhoseManifestCouldNotBeWrittenAreRecordedByTheNextRun) {
  VESSIK_EXPECT_ISOLATED([] {
    FourFiles f;
    ASSERT_TRUE(mountTmpfs(f.copies[1], "size=1m"));
    // Once the files are written, the rest of the copy is taken: the manifest's temporary file
    // gets no room.
    const fs::path filler = f.copies[1] / "filler";
    f.hooks.syncBatch = [&](int) { takeTheRestOf(filler); };
    const RunRequest request = f.request();
    Outcome run = f.perform(request);
    ASSERT_TRUE(run.summary) << run.otherError;
    EXPECT_EQ(run.summary->lostCopies, std::vector<int>{2});
    EXPECT_FALSE(fs::exists(Manifest::fileURL(f.copies[1])));
    std::optional<JobJournal> journal = f.journalOf(request.jobId);
    ASSERT_TRUE(journal) << "kept while it holds records no manifest has";
    EXPECT_TRUE(journal->finished);
    EXPECT_EQ(journal->placed.size(), 4u);
    for (const JournalPlaced& record : journal->placed) {
      EXPECT_EQ(record.copyRoot, f.copies[1].string());
    }

    fs::remove(filler);
    f.expectNextRunClear(4);
  });
}

// While the copy stays too full to take them, the records of files an earlier run placed never
// leave its journal, and no run calls the card clear on that copy; once there is room, they are
// recorded and nothing is copied again under a second name.
TEST(RunFaults, RecordsNoManifestCouldTakeStayUntilOneDoesAndTheCopyIsNotClearMeanwhile) {
  VESSIK_EXPECT_ISOLATED([] {
    RunFixture f;
    std::vector<std::string> rels, bytes;
    for (int i = 0; i < 24; ++i) {  // a manifest of two pages
      rels.push_back(fmt::format("DCIM/IMG_{:04}.JPG", i));
      bytes.push_back(f.add(rels.back(), 500 + static_cast<std::size_t>(i)));
    }
    ASSERT_TRUE(mountTmpfs(f.copies[1], "size=256k"));
    const fs::path filler = f.copies[1] / "filler";
    f.hooks.syncBatch = [&](int) { takeTheRestOf(filler); };
    Outcome full = f.perform();
    ASSERT_TRUE(full.summary) << full.otherError;
    EXPECT_EQ(full.summary->lostCopies, std::vector<int>{2});

    // One page free: room for the write test, none for the manifest.
    f.hooks = {};
    ASSERT_EQ(::truncate(filler.c_str(), static_cast<off_t>(fs::file_size(filler)) - 4096), 0);
    Outcome still = f.perform();
    ASSERT_TRUE(still.summary) << still.otherError;
    EXPECT_EQ(still.summary->verdict,
              RunVerdict::notSafe(NotSafeReason::driveLost(
                  {2}, {{2, "full",
                         "could not record the files an earlier run placed on copy 2: No space "
                         "left on device"}})));
    EXPECT_EQ(still.summary->verifiedCopies, std::vector<int>{1});
    std::size_t kept = 0;
    for (const std::string& name : f.journalEntries()) {
      if (!name.ends_with(".json")) continue;
      for (const JournalPlaced& record :
           decodeJobJournal(test::readFile(f.journal / name)).placed) {
        kept += record.copyRoot == f.copies[1].string() ? 1 : 0;
      }
    }
    EXPECT_EQ(kept, rels.size());

    fs::remove(filler);
    Outcome room = f.perform();
    ASSERT_TRUE(room.summary) << room.otherError;
    EXPECT_EQ(room.summary->verdict, RunVerdict::clearCard(2));
    EXPECT_EQ(room.summary->alreadyPresent, static_cast<int>(rels.size()));
    f.expectComplete(1, rels, bytes);
    f.expectComplete(2, rels, bytes);
    EXPECT_EQ(f.journalEntries(), std::vector<std::string>{});
  });
}

TEST(RunFaults, CopyTooSmallForTheCardIsRefusedBeforeAnythingIsWritten) {
  VESSIK_EXPECT_ISOLATED([] {
    FourFiles f;
    ASSERT_TRUE(mountTmpfs(f.card, "size=4m"));
    for (int i = 0; i < 4; ++i) f.add(f.rels[i], f.bytes[i].size());
    ASSERT_TRUE(mountTmpfs(f.copies[0], "size=4m"));
    ASSERT_TRUE(mountTmpfs(f.copies[1], "size=256k"));
    auto volumes = std::make_shared<POSIXVolumeInspector>(MountRoots({}, "/proc/self/mountinfo"));
    VessikEngine engine(volumes, f.dates, f.journal);
    RunControl control;
    try {
      engine.perform(f.request(), control, [](const EngineEvent&) {});
      ADD_FAILURE() << "the run was not refused";
    } catch (const EngineError& error) {
      EXPECT_EQ(error.code(), "notEnoughSpace");
      EXPECT_EQ(error.copy(), 2);
      EXPECT_EQ(error.needed(), 530'250);
    }
    EXPECT_EQ(f.filesOn(1), std::vector<std::string>{});
    EXPECT_EQ(f.filesOn(2), std::vector<std::string>{});
  });
}

TEST(RunFaults, ReadOnlyCopyIsRefusedBeforeAnythingIsWritten) {
  VESSIK_EXPECT_ISOLATED([] {
    FourFiles f;
    ASSERT_TRUE(mountTmpfs(f.copies[1], "size=1m", MS_RDONLY));
    Outcome run = f.perform();
    ASSERT_TRUE(run.endedWith(EngineError::Case::notWritable));
    EXPECT_EQ(run.error->copy(), 2);
    EXPECT_EQ(run.events.back(),
              EngineEvent::error(ErrorEvent{"notWritable", "Copy 2 is not writable."}));
    EXPECT_EQ(f.filesOn(1), std::vector<std::string>{});
    f.expectCardUntouched();
  });
}

TEST(RunFaults, TwoCopiesOnOneDiskCountOnce) {
  VESSIK_EXPECT_ISOLATED([] {
    RunFixture f(3);
    ASSERT_TRUE(mountTmpfs(f.card, "size=1m"));
    ASSERT_TRUE(mountTmpfs(f.dir / "drive", "size=1m"));
    ASSERT_TRUE(mountTmpfs(f.copies[2], "size=1m"));
    f.add("DCIM/IMG_0001.JPG", 1000);
    f.add("DCIM/IMG_0002.JPG", 2000);
    fs::create_directories(f.dir / "drive/one");
    fs::create_directories(f.dir / "drive/two");
    auto volumes = std::make_shared<POSIXVolumeInspector>(MountRoots({}, "/proc/self/mountinfo"));
    VessikEngine engine(volumes, f.dates, f.journal);
    struct Case {
      std::vector<fs::path> copies;
      std::vector<std::vector<int>> sameDisk;
      RunVerdict verdict;
    };
    const std::vector<Case> cases = {
        {{f.dir / "drive/one", f.dir / "drive/two"}, {{1, 2}}, RunVerdict::partial(1, 2)},
        {{f.dir / "drive/one", f.copies[2]}, {}, RunVerdict::clearCard(2)},
    };
    for (const auto& c : cases) {
      RunRequest request = test::plan::request(f.card, c.copies);
      request.jobId = RunRequest::newJobId();
      RunControl control;
      RunSummary summary = engine.perform(request, control, [](const EngineEvent&) {});
      EXPECT_EQ(summary.sameDiskGroups, c.sameDisk);
      EXPECT_EQ(summary.verifiedCopies, (std::vector<int>{1, 2}));
      EXPECT_EQ(summary.verdict, c.verdict);
    }
  });
}

// A card of many small files of one size, copied in batches of many files: the process dies in the
// middle of a batch, and the next run still finishes the job without a "_2" name, a partial file
// or a repeated record.
TEST(RunFaults, ProcessDyingInTheMiddleOfABatchOfSmallFilesLeavesWhatTheNextRunFinishes) {
  // Two batches on two copies, the second of eight items.
  constexpr int firstBatch = static_cast<int>(testBatchWrites / 2);
  constexpr int files = firstBatch + 8;
  struct Case {
    const char* where;
    int item;           // the item the process dies at
    bool whilePlacing;  // at its second read-back on copy 2, else after its first chunk
    int placedBefore;   // items already under their final names on copy 2 when it dies
  };
  const Case cases[] = {
      {"while writing the first batch", 20, false, 0},
      {"while placing the first batch", 20, true, 20},
      {"while placing the second batch", firstBatch + 4, true, firstBatch + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    RunFixture f;
    std::vector<std::string> rels, bytes;
    for (int i = 0; i < files; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "DCIM/IMG_%04d.JPG", i);
      rels.push_back(name);
      bytes.push_back(f.add(name, 3000));
    }
    const std::string cardBefore = test::treeHash(f.card);
    const auto name = [&](int i) { return fs::path(rels[i]).filename().string(); };
    if (c.whilePlacing) {
      f.hooks.corruptWrite = [&](const std::string& rel, int copy, int attempt) {
        if (rel != rels[c.item] || copy != 2) return false;
        if (attempt > 1) ::_exit(0);
        return true;
      };
    } else {
      f.hooks.afterChunk = [&](const std::string& rel) {
        if (rel == rels[c.item]) ::_exit(0);
      };
    }
    ASSERT_TRUE(diesInAHook(f, f.request()));
    for (int i = 0; i < files; ++i) {
      EXPECT_EQ(fs::exists(f.landed(2, name(i))), i < c.placedBefore) << name(i);
    }
    ASSERT_EQ(f.journalEntries().size(), 3u) << "the journal, its lock and the card's lock";

    f.hooks = {};
    Outcome next = f.perform();
    ASSERT_TRUE(next.summary) << next.otherError;
    EXPECT_EQ(next.summary->verdict, RunVerdict::clearCard(2));
    EXPECT_EQ(next.summary->alreadyPresent + next.summary->copied, files);
    EXPECT_GE(next.summary->alreadyPresent, c.placedBefore);
    for (int copy : {1, 2}) f.expectComplete(copy, rels, bytes);
    EXPECT_EQ(f.journalEntries(), std::vector<std::string>{});
    EXPECT_EQ(test::treeHash(f.card), cardBefore);
  }
}

TEST(RunFaults, TheSavedJournalNamesEveryPartialFileAndEveryPlacedFileItsManifestLacks) {
  struct Case {
    const char* what;
    int files;
    rlim_t openFileLimit;  // 0: the process's own
  };
  const Case cases[] = {
      {"three batches on two copies, each next one listed ahead",
       static_cast<int>(testBatchWrites) + 16, 0},
      // Batches of 14 files: the names of the later ones are listed once earlier ones were moved.
      {"a dozen small batches under a low open-file limit", 160, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunFixture f;
    for (int i = 0; i < c.files; ++i) f.add(fmt::format("DCIM/IMG_{:04}.JPG", i), 3000);
    const RunRequest request = f.request();
    const auto look = [&] {
      test::Problems p;
      // What a process dying at this moment would leave for the next run that neither the saved
      // journal nor a manifest knows of.
      std::vector<std::string> unknown;
      int looks = 0;
      f.hooks.afterChunk = [&](const std::string& rel) {
        ++looks;
        addUnknownOnCopies(f, request.jobId, rel, true, unknown);
      };
      Outcome run = f.perform(request);
      p.check(run.summary.has_value(), "the run ended early: " + run.otherError);
      if (run.summary) p.check(run.summary->verdict == RunVerdict::clearCard(2), "not clear");
      p.check(looks == c.files, fmt::format("{} looks", looks));
      for (const std::string& line : unknown) p.check(false, line);
      return p.text;
    };
    if (c.openFileLimit == 0) {
      EXPECT_EQ(look(), "");
      continue;
    }
    const std::optional<std::string> problems = test::inChildProcess(
        [&] {
          const rlimit low{c.openFileLimit, c.openFileLimit};
          return ::setrlimit(RLIMIT_NOFILE, &low) == 0;
        },
        look);
    if (!problems) GTEST_SKIP() << "the open-file limit cannot be lowered here";
    EXPECT_EQ(*problems, "");
  }
}

// A run onto copies that hold its whole card makes no file: the journal it saved as it began stays
// the one on disk until it ends (a batch that makes nothing saves nothing), and a process dying in
// the middle of it leaves nothing the next run must mend. Files the card gained since are named by
// a saved journal before they are made, as in any run.
TEST(RunFaults, ARunMakingNoFileSavesNoJournalForItsBatchesAndADeathInItLeavesNothingToMend) {
  // Three batches on two copies.
  constexpr int held = static_cast<int>(testBatchWrites) + 16;
  struct Case {
    const char* what;
    int gained;  // files the card gained after the first run, in its last batch
  };
  const Case cases[] = {{"the copies hold the whole card", 0}, {"the card gained files since", 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunFixture f;
    std::vector<std::string> rels, bytes;
    const auto addFiles = [&](int from, int to) {
      for (int i = from; i < to; ++i) {
        rels.push_back(fmt::format("DCIM/IMG_{:04}.JPG", i));
        bytes.push_back(f.add(rels.back(), 3000));
      }
    };
    addFiles(0, held);
    ASSERT_TRUE(f.perform().summary);
    addFiles(held, held + c.gained);

    // The card run again in a process that dies in its second batch ...
    f.hooks.crashAfter = [&](const std::string& rel) {
      if (rel == rels[held / 2]) ::_exit(0);
      return false;
    };
    ASSERT_TRUE(diesInAHook(f, f.request()));

    // ... and then to its end, looked at after each item: which save of its journal is on disk,
    // and what a process dying then would leave that no saved journal or manifest knows of.
    const RunRequest request = f.request();
    const fs::path journal = JobJournal::fileURL(f.journal, request.jobId);
    std::set<std::string> saves;
    std::vector<std::string> unknown;
    f.hooks.crashAfter = [&](const std::string& rel) {
      struct stat st {};
      saves.insert(::stat(journal.c_str(), &st) != 0
                       ? "none"
                       : fmt::format("{} {}.{} {}.{}", st.st_ino, st.st_mtim.tv_sec,
                                     st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec));
      addUnknownOnCopies(f, request.jobId, rel, true, unknown);
      return false;
    };
    Outcome next = f.perform(request);
    ASSERT_TRUE(next.summary) << next.otherError;
    EXPECT_EQ(next.summary->verdict, RunVerdict::clearCard(2));
    EXPECT_EQ(next.summary->alreadyPresent, held);
    EXPECT_EQ(next.summary->copied, c.gained);
    EXPECT_EQ(unknown, std::vector<std::string>{});
    EXPECT_FALSE(saves.contains("none"));
    if (c.gained == 0) {
      EXPECT_EQ(saves.size(), 1u) << "the journal was saved again";
    }
    for (int copy : {1, 2}) f.expectComplete(copy, rels, bytes);
    EXPECT_EQ(f.journalEntries(), std::vector<std::string>{});
  }
}

// A journal that cannot be saved (the system disk full) cannot vouch for a file: no file takes its
// final name, and no partial file is made, until a saved journal names it. A save that fails only
// once is made again before the move; one that keeps failing ends the run with its words, leaving
// the journal saved last, from which the next run finishes the job with each file once.
TEST(RunFaults, NoFileMovesOrIsMadeUntilASavedJournalNamesIt) {
  struct Case {
    const char* what;
    int files;
    bool fromBatch;  // armed as the first batch is handed over (its records' save), else at once
    bool once;       // only the first save after arming fails
  };
  const Case cases[] = {
      {"the save recording a batch fails once", 4, true, true},
      {"every save fails from the one recording a batch", 4, true, false},
      {"every save fails from the first file on", static_cast<int>(testBatchWrites) + 16, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunFixture f;
    std::vector<std::string> rels, bytes;
    for (int i = 0; i < c.files; ++i) {
      rels.push_back(fmt::format("DCIM/IMG_{:04}.JPG", i));
      bytes.push_back(f.add(rels.back(), 3000));
    }
    const RunRequest request = f.request();
    test::FailingSyncsBelow failing(f.journal);
    failing.once = c.once;
    ScopedFileOps scope(failing);
    // What a process killed at each look would leave that no saved journal or manifest knows of.
    std::vector<std::string> unknown;
    int items = 0, moves = 0;
    f.hooks.syncBatch = [&](int) {
      if (c.fromBatch) failing.armed = true;
    };
    f.hooks.afterChunk = [&](const std::string& rel) {
      if (!c.fromBatch) failing.armed = true;  // the run's first saves went through
      if (items++ % 16 == 0) addUnknownOnCopies(f, request.jobId, rel, true, unknown);
    };
    f.hooks.placing = [&](const std::string& rel, int) {
      ++moves;
      addUnknownOnCopies(f, request.jobId, rel, true, unknown);
    };
    Outcome run = f.perform(request);
    EXPECT_EQ(unknown, std::vector<std::string>{});
    if (c.once) {
      ASSERT_TRUE(run.summary) << run.otherError;
      EXPECT_EQ(run.summary->verdict, RunVerdict::clearCard(2));
      EXPECT_EQ(moves, 2 * c.files);
      for (int copy : {1, 2}) f.expectComplete(copy, rels, bytes);
      EXPECT_EQ(f.journalEntries(), std::vector<std::string>{});
      continue;
    }
    EXPECT_FALSE(run.summary);
    EXPECT_NE(run.otherError.find("could not save the job journal"), std::string::npos)
        << run.otherError;
    EXPECT_LE(moves, 1) << "the first file's save failed: nothing moved";
    for (int copy : {1, 2}) {
      for (const std::string& file : f.filesOn(copy)) {
        EXPECT_TRUE(file.ends_with(".vessik-partial")) << file;
      }
    }

    failing.armed = false;
    f.hooks = {};
    Outcome next = f.perform();
    ASSERT_TRUE(next.summary) << next.otherError;
    EXPECT_EQ(next.summary->verdict, RunVerdict::clearCard(2));
    EXPECT_EQ(next.summary->copied, c.files);
    for (int copy : {1, 2}) f.expectComplete(copy, rels, bytes);  // no "_2", no partial file
    EXPECT_EQ(f.journalEntries(), std::vector<std::string>{});
  }
}
