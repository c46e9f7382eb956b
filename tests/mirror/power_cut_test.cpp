// A power cut takes back the moves a carry made since its drive was last synced: the files stand
// whole under their partial names again. The job dies at a sync of the receiving drive (the held
// moment), the moves not yet synced are put back as the drive would have them, and the next job
// must find every such file listed and place it: no partial left, each file once, every file
// recorded once.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/backup/records/run_control.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/mirror/carry.hpp"
#include "engine/mirror/mirror_plan.hpp"
#include "engine/mirror/mirror_summary.hpp"
#include "mirror/copy_fixtures.hpp"
#include "mirror/mirror_fixtures.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using vessik::test::Drive;
using vessik::test::FakeVolumes;
using vessik::test::TempDir;

namespace {

using Strings = std::vector<std::string>;

/// Ends the process at the nth sync of the file system through a handle on folder. Syncs nothing
/// else: what the cut takes back is put back by the test.
class DiesAtSync : public test::NoSyncs {
 public:
  DiesAtSync(fs::path folder, int nth) : folder_(std::move(folder)), nth_(nth) {}
  int syncFileSystem(int fd) override {
    std::error_code ec;
    const fs::path at = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    if (!ec && at == folder_ && ++seen_ == nth_) ::_exit(0);
    return 0;
  }

 private:
  fs::path folder_;
  int nth_;
  std::atomic<int> seen_{0};
};

/// Runs job in a child process that ends at the held sync; true when it ended there.
bool diesAtSync(const fs::path& folder, int nth, const std::function<void()>& job) {
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    DiesAtSync dying(folder, nth);
    ScopedFileOps scope(dying);
    try {
      job();
    } catch (...) {
    }
    ::_exit(1);  // the sync was never reached
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// The drive as the power cut leaves it: every file below folder its manifest does not list yet
/// was moved after the last sync of the drive, so it stands under its partial name.
int takeBackUnsyncedMoves(const Drive& drive, const std::string& folder) {
  std::set<std::string> recorded;
  for (const std::string& path : drive.manifestPaths()) recorded.insert(path);
  int taken = 0;
  for (const auto& [rel, content] : test::filesUnder(drive / folder)) {
    const std::string path = folder + "/" + rel;
    if (recorded.contains(path) || rel.ends_with(".vessik-partial")) continue;
    fs::rename(drive / path, drive / (path + ".vessik-partial"));
    ++taken;
  }
  return taken;
}

class PowerCut : public testing::Test {
 protected:
  static std::string name(int i) { return fmt::format("DCIM/100CAM/IMG_{:04}.JPG", i); }
  static std::string content(int i) { return fmt::format("{:04}", i) + std::string(1000, 'x'); }

  TempDir store;
  fs::path journals = store / "Journal";
  std::shared_ptr<FakeVolumes> volumes = std::make_shared<FakeVolumes>();
  std::shared_ptr<VessikEngine> engine = test::makeEngine(volumes, journals);
};

}  // namespace

TEST_F(PowerCut, MovesAPowerCutTookBackArePlacedByTheNextJobEachFileOnce) {
  struct Case {
    const char* what;
    bool fill;
    int files;
    const char* syncedFolder;  // whose sync the job dies at
    int nth;
    bool anyTakenBack;  // whether some placed file is back under its partial name
  };
  const int twoBatches = static_cast<int>(CarryJob::batchFiles) + 30;
  const Case cases[] = {
      // The manifest write syncs the drive's top folder first.
      {"mirror, at its manifest write", false, 5, "", 1, true},
      {"fill, at its manifest write", true, 5, "", 1, true},
      // The second batch's sync comes after the first batch was placed.
      {"mirror, at the next batch's sync", false, twoBatches, "DCIM/100CAM", 2, true},
      {"fill, at the next batch's sync", true, twoBatches, "DCIM/100CAM", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drive from{1, "Main"};
    Drive to{2, "Spare"};
    test::Files files;
    for (int i = 0; i < c.files; ++i) files.emplace_back(name(i), content(i));
    from.record(files);
    fs::create_directories(to / "DCIM/100CAM");
    RunControl quiet;
    // The files copied.
    const auto job = [&](const std::string& jobId) {
      RunControl control;
      if (c.fill) {
        return engine
            ->fill(from.destination, to.destination, CameraProfile(), jobId, 4096, control,
                   [](const EngineEvent&) {})
            .copied;
      }
      const MirrorPlan plan =
          engine->mirrorPlan(from.destination, to.destination, false, quiet, {});
      return engine->mirror(plan, jobId, 4096, control, [](const EngineEvent&) {}).copiedToB;
    };
    const fs::path synced = *c.syncedFolder ? to / c.syncedFolder : to.dir.path();
    ASSERT_TRUE(diesAtSync(synced, c.nth, [&] { job("cut"); }));
    const int takenBack = takeBackUnsyncedMoves(to, "DCIM");
    EXPECT_EQ(takenBack > 0, c.anyTakenBack) << takenBack;
    int standing = 0;
    for (int i = 0; i < c.files; ++i) standing += fs::exists(to / name(i)) ? 1 : 0;

    test::NoSyncs fast;
    ScopedFileOps scope(fast);
    const int copied = job("next");
    // The fill looks for what is missing after its recovery: a file placed again is not copied.
    if (c.fill) {
      EXPECT_EQ(copied, c.files - standing - takenBack);
    }
    EXPECT_TRUE(test::partialsUnder(to.dir.path()).empty());
    std::map<std::string, std::string> expected;
    Strings paths;
    for (int i = 0; i < c.files; ++i) {
      expected["DCIM/100CAM/" + fs::path(name(i)).filename().string()] = content(i);
      paths.push_back(name(i));
    }
    std::map<std::string, std::string> onDrive;
    for (const auto& [rel, bytes] : test::filesUnder(to / "DCIM")) onDrive["DCIM/" + rel] = bytes;
    EXPECT_EQ(onDrive, expected) << "every file once, no _2";
    Strings recorded = to.manifestPaths();
    std::sort(recorded.begin(), recorded.end());
    EXPECT_EQ(recorded, paths) << "every file recorded once";
    EXPECT_TRUE(test::journalsIn(journals).empty()) << "no journal left";
    fs::remove_all(journals);
  }
}
