// A power cut takes back the moves a run made on a drive since that drive was last synced: the
// files stand whole under their partial names again, while the journal, on a drive of its own,
// stays as it was last saved. The run dies at a sync of the copies' drive, the moves no earlier
// sync wrote out are put back as the drive would have them, and the next run must find every such
// file still named by the journal: no partial left, each file once on each copy, recorded once.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "backup/run/run_fixtures.hpp"
#include "engine/backup/camera/file_names.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/file_ops.hpp"

using namespace vessik;
using namespace vessik::test::run;
namespace fs = std::filesystem;

namespace {

bool isPartialName(const fs::path& file) { return file.string().ends_with(".vessik-partial"); }

/// The card's files below the copies' drive under their final names.
std::set<std::string> placedBelow(const fs::path& drive) {
  std::set<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(drive)) {
    const fs::path rel = entry.path().lexically_relative(drive);
    // Only what a run places: a manifest is flushed file and folder whenever it is written.
    const bool card = std::next(rel.begin()) != rel.end() && *std::next(rel.begin()) == "2024";
    if (entry.is_regular_file() && card && !isPartialName(rel)) out.insert(rel.string());
  }
  return out;
}

/// The copies' drive: a sync through any handle below it writes out every move made below it
/// until then; full syncs of a file, and syncs elsewhere (the journal's), write out no move on
/// it. The process ends at the nth batch sync (through a batch's partial file) or the nth
/// manifest sync (through a copy's folder), which never happens; each earlier one leaves, in a
/// file off the drive, the moves it wrote out.
class CutAtDriveSync : public FileOps {
 public:
  CutAtDriveSync(fs::path drive, fs::path synced, bool atManifest, int nth)
      : drive_(std::move(drive)), synced_(std::move(synced)), atManifest_(atManifest), nth_(nth) {}
  int fullSync(int) override { return 0; }
  int syncFileSystem(int fd) override {
    std::error_code ec;
    const fs::path at = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    if (ec || !at.string().starts_with(drive_.string() + "/")) return 0;
    std::unique_lock lock(mutex_);
    const bool batch = isPartialName(at);
    // The moves of batch n - 3 are made before batch n's sync, as a run that waited for them before
    // handing batch n over made them: the mover has begun batch n - 2 once they are.
    const int n = batchSyncs_ + 1;
    if (batch && n >= 4 && !syncMade_.wait_for(lock, std::chrono::minutes(2), [&] {
          return moving_.contains(n - 2);
        })) {
      ::_exit(3);
    }
    if ((batch ? ++batchSyncs_ : ++manifestSyncs_) == nth_ && batch != atManifest_) ::_exit(0);
    // Rewritten whole: the page cache outlives the process.
    std::ofstream out(synced_, std::ios::trunc);
    for (const std::string& rel : placedBelow(drive_)) out << rel << '\n';
    out.close();
    syncMade_.notify_all();
    return 0;
  }
  bool syncFileSystemReachesDrive(int) override { return true; }

  /// The mover has begun the moves of a batch.
  void moving(int batch) {
    std::lock_guard lock(mutex_);
    moving_.insert(batch);
    syncMade_.notify_all();
  }

  /// Holds the mover until the drive's batch sync n has been made. A run that waited for these
  /// moves before that sync would never make it: the child then ends with its own status rather
  /// than hang the test.
  void awaitBatchSync(int n) {
    std::unique_lock lock(mutex_);
    if (!syncMade_.wait_for(lock, std::chrono::minutes(2), [&] { return batchSyncs_ >= n; })) {
      ::_exit(3);
    }
  }

 private:
  fs::path drive_;
  fs::path synced_;
  bool atManifest_;
  int nth_;
  std::mutex mutex_;
  std::condition_variable syncMade_;
  int batchSyncs_ = 0;
  int manifestSyncs_ = 0;
  std::set<int> moving_;
};

/// Every card file below drive that the last sync before the cut did not write out, back under
/// its partial name; how many.
int takeBackUnsyncedMoves(const fs::path& drive, const fs::path& synced) {
  std::set<std::string> durable;
  std::ifstream in(synced);
  for (std::string line; std::getline(in, line);) durable.insert(line);
  int taken = 0;
  for (const std::string& rel : placedBelow(drive)) {
    if (durable.contains(rel)) continue;
    fs::rename(drive / rel, partialPathFor(drive / rel));
    ++taken;
  }
  return taken;
}

/// Syncs nothing: the run after the cut is about what it finds, not about durability.
struct NoRealSyncs : FileOps {
  int fullSync(int) override { return 0; }
  int syncFileSystem(int) override { return 0; }
};

}  // namespace

// Each batch's files are moved while the run copies on; here the moves of every batch but the last
// two wait until the batch after next is synced, as slow moves would: the sync that follows them
// belongs to the batch after that, and the journal is saved, by the next batch's placing, before
// it. A cut before that sync takes the moves back, and the saved journal must still name their
// partial files for the next run to find them.
TEST(RunPowerCut, MovesACutTookBackAreStillNamedByTheJournalAndPlacedOnceByTheNextRun) {
  constexpr int batchItems = 6;  // on two copies
  constexpr int batches = 5;
  constexpr int files = batchItems * batches;
  struct Case {
    const char* what;
    bool atManifest;
    int nth;
    int takenBack;  // moves the cut takes back, on both copies
  };
  const Case cases[] = {
      {"at the second batch's sync", false, 2, 0},
      {"at the third batch's sync, the first batch being moved", false, 3, 0},
      {"at the fourth batch's sync, the first batch's moves unsynced", false, 4, 2 * batchItems},
      {"at the last batch's sync, the second batch's moves unsynced", false, 5, 2 * batchItems},
      // At the end, the last three batches' moves wait for the manifests' syncs.
      {"at the first manifest's sync", true, 1, 6 * batchItems},
      {"at the second manifest's sync", true, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunFixture f(0);
    const fs::path drive = f.dir / "drive";
    const fs::path synced = f.dir / "synced";
    for (int copy = 1; copy <= 2; ++copy) {
      f.copies.push_back(drive / fmt::format("c{}", copy));
      fs::create_directories(f.copies.back());
      f.volumes->disks[f.copies.back()] = fmt::format("disk{}", copy);
    }
    f.hooks.batchWrites = 2 * batchItems;
    std::vector<std::string> rels, bytes;
    for (int i = 0; i < files; ++i) {
      rels.push_back(fmt::format("DCIM/IMG_{:04}.JPG", i));
      bytes.push_back(f.add(rels.back(), 2000 + static_cast<std::size_t>(i)));
    }

    std::fflush(stdout);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      CutAtDriveSync cut(drive, synced, c.atManifest, c.nth);
      const std::thread::id runThread = std::this_thread::get_id();
      f.hooks.placing = [&](const std::string& rel, int) {
        // The run's own thread places a file only when a move is not enough: never held.
        if (std::this_thread::get_id() == runThread) return;
        const int batch = std::stoi(rel.substr(rel.find('_') + 1)) / batchItems + 1;
        cut.moving(batch);
        if (batch + 2 <= batches) cut.awaitBatchSync(batch + 2);
      };
      ScopedFileOps scope(cut);
      f.perform();
      ::_exit(1);  // the sync was never reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the run did not die there (3: it waited for moves held until a later sync)";
    EXPECT_EQ(takeBackUnsyncedMoves(drive, synced), c.takenBack);

    NoRealSyncs quick;
    ScopedFileOps scope(quick);
    Outcome next = f.perform();
    ASSERT_TRUE(next.summary) << next.otherError;
    EXPECT_EQ(next.summary->verdict, RunVerdict::clearCard(2));
    std::vector<std::string> expected = {std::string(Manifest::fileName)};
    for (const std::string& rel : rels) {
      expected.push_back(std::string(cardFolder) + "/" + fs::path(rel).filename().string());
    }
    std::sort(expected.begin(), expected.end());
    for (int copy : {1, 2}) {
      // No partial file left, no file under a second name; then their bytes and records.
      EXPECT_EQ(f.filesOn(copy), expected) << "copy " << copy;
      if (f.filesOn(copy) == expected) f.expectComplete(copy, rels, bytes);
    }
    EXPECT_EQ(f.journalEntries(), std::vector<std::string>{});
  }
}
