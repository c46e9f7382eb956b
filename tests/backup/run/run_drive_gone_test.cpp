// A copy's drive unmounted lazily in the middle of a run, as a desktop does when a drive is pulled:
// its mount point folder stays on the computer's own disk. The run must write nothing there, must
// not call the card clear, and must leave the drive so that the next run finishes the job.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <set>

#include "backup/run/run_fixtures.hpp"
#include "engine/backup/store/manifest.hpp"

using namespace vessik;
using namespace vessik::test::run;
namespace fs = std::filesystem;

namespace {

// What on the drive neither its manifest nor the job's journal vouches for: a partial file the
// journal does not list, or a placed file recorded nowhere.
std::vector<std::string> unvouched(const fs::path& drive, const fs::path& root,
                                   const JobJournal& journal) {
  std::set<std::string> known;
  for (const ManifestEntry& entry : Manifest::load(drive).entries) known.insert(entry.path);
  for (const JournalPlaced& placed : journal.placed) {
    if (placed.copyRoot == root.string()) known.insert(placed.path);
  }
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(drive)) {
    if (!entry.is_regular_file()) continue;
    const std::string below = entry.path().lexically_relative(drive).string();
    if (below.ends_with(".vessik-partial")) {
      const std::string listed = (root / below).string();
      if (std::find(journal.partials.begin(), journal.partials.end(), listed) ==
          journal.partials.end()) {
        out.push_back("partial " + below);
      }
    } else if (below != Manifest::fileName && !known.contains(below) &&
               !test::isTransientName(entry.path().filename().string())) {
      out.push_back("placed " + below);
    }
  }
  return out;
}

}  // namespace

TEST(RunDriveGone, ADriveUnmountedLazilyIsLostItsMountPointGetsNothingAndTheNextRunFinishes) {
  struct Case {
    const char* what;
    int files;
    int goneAt;  // the item after whose copying (or at whose placing) the drive goes, from 1
    int copies;  // copy 1 is the drive; copy 2 a folder on this computer
    bool whilePlaced = false;  // at the item's placing, the batch after it written already
  };
  const Case cases[] = {
      {"after the first file, its only copy", 3, 1, 1},
      {"with a batch already placed", 150, 140, 1},
      {"with a second copy that goes on", 3, 2, 2},
      {"while a batch is placed", 300, 10, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunFixture f(c.copies);
    std::vector<std::string> rels, bytes;
    for (int i = 0; i < c.files; ++i) {
      rels.push_back(fmt::format("DCIM/IMG_{:04}.JPG", i));
      bytes.push_back(f.add(rels.back(), 1000 + i));
    }
    const fs::path mountPoint = f.copies[0];
    const fs::path drive = f.dir / "drive";  // where the test still reaches the drive

    VESSIK_EXPECT_ISOLATED([&] {
      if (!mountTmpfs(drive, "size=8m") ||
          ::mount(drive.c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        ::_exit(77);  // refused here: skipped
      }
      bool gone = false;
      const auto pull = [&] {
        gone = true;
        if (::umount2(mountPoint.c_str(), MNT_DETACH) != 0) ::_exit(77);
      };
      const std::string& at = rels[c.goneAt - 1];
      if (c.whilePlaced) {
        // Its first read-back is made to differ: the drive goes while it is checked again, among
        // the batch's files being placed.
        f.hooks.corruptWrite = [&](const std::string& rel, int, int attempt) {
          if (rel != at) return false;
          if (attempt == 1) return true;
          if (!gone) pull();
          return false;
        };
      } else {
        f.hooks.crashAfter = [&](const std::string& rel) {
          if (!gone && rel == at) pull();
          return false;
        };
      }
      Outcome run = f.perform();
      ASSERT_TRUE(gone);
      ASSERT_TRUE(run.summary) << run.otherError;
      EXPECT_EQ(run.summary->verdict, RunVerdict::notSafe(NotSafeReason::driveLost({1})));
      EXPECT_EQ(run.summary->lostCopies, std::vector<int>{1});
      EXPECT_EQ(run.summary->verifiedCopies,
                c.copies == 2 ? std::vector<int>{2} : std::vector<int>{});
      // Nothing went into the folder the drive left behind on the computer's disk.
      EXPECT_TRUE(fs::is_empty(mountPoint));
      std::optional<JobJournal> journal = f.journalOf(run.summary->jobId);
      ASSERT_TRUE(journal);
      EXPECT_EQ(unvouched(drive, mountPoint, *journal), std::vector<std::string>{});
      for (const std::string& partial : journal->partials) {
        EXPECT_TRUE(partial.starts_with(mountPoint.string() + "/")) << partial;
      }

      // The drive is back where it was: the next run cleans up and finishes without a "_2".
      ASSERT_EQ(::mount(drive.c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr), 0);
      f.hooks = {};
      Outcome next = f.perform();
      ASSERT_TRUE(next.summary) << next.otherError;
      EXPECT_EQ(next.summary->verdict, RunVerdict::clearCard(c.copies));
      for (int copy = 1; copy <= c.copies; ++copy) f.expectComplete(copy, rels, bytes);
      EXPECT_EQ(f.journalEntries(), std::vector<std::string>{});
    });
  }
}
