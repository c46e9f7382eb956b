// A job's write of a drive's manifest while another process holds its lock: it waits for as long
// as the holder lives, says whom it waits for, and ends at the job's stop.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/lock_wait.hpp"
#include "support/test_support.hpp"

using namespace vessik;
namespace fs = std::filesystem;

namespace {

ManifestEntry lockWaitEntry(const std::string& path) {
  ManifestEntry e;
  e.path = path;
  e.sha256 = std::string(64, 'a');
  e.size = 1;
  e.runId = "run";
  return e;
}

std::vector<std::string> pathsIn(const fs::path& folder) {
  std::vector<std::string> paths;
  for (const ManifestEntry& e : Manifest::load(folder).entries) paths.push_back(e.path);
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

// Each way a job writes a manifest, waiting for another process's lock directly or behind a
// writer of its own process that waits for it: told whom it waits for, it ends as the job's stop
// with the manifest and the holder's lock file untouched; or, not stopped, it writes once the
// holder lets go.
TEST(ManifestLockWait, AJobsWriteWaitsForTheHolderSaysWhomAndEndsAtItsStop) {
  if (!std::ifstream("/proc/locks")) GTEST_SKIP() << "the system's lock table cannot be read";
  struct Case {
    const char* name;
    bool behindOwnWriter;  // another thread of this process, not listening, waits first
    std::function<void(const fs::path&)> write;
  };
  const std::vector<Case> cases = {
      {"append", false,
       [](const fs::path& folder) { Manifest::appendEntries({lockWaitEntry("new")}, folder); }},
      {"rewrite", false,
       [](const fs::path& folder) {
         Manifest::rewriteEntries(folder, folder, [](std::vector<ManifestEntry>& entries) {
           entries.push_back(lockWaitEntry("new"));
           return true;
         });
       }},
      {"behind a writer of this process", true,
       [](const fs::path& folder) { Manifest::appendEntries({lockWaitEntry("new")}, folder); }},
  };
  for (const Case& c : cases) {
    for (const bool stop : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (stop ? ", stopped" : ", let go"));
      test::TempDir dir;
      Manifest::appendEntries({lockWaitEntry("first")}, dir.path());
      test::HeldManifestLock holder(dir.path());
      ASSERT_NE(holder.pid(), 0);

      std::thread own;
      if (c.behindOwnWriter) {
        own = std::thread([&] { Manifest::appendEntries({lockWaitEntry("own")}, dir.path()); });
        while (!test::blockedInAFlock()) std::this_thread::yield();
      }
      RunControl control;
      std::promise<LockWait> told;
      std::atomic<bool> toldOnce = false;
      control.onLockWait([&](const std::optional<LockWait>& wait) {
        if (wait && !toldOnce.exchange(true)) told.set_value(*wait);
      });
      std::string ended = "written";
      std::thread writer([&] {
        const ListeningToLockWaits listening(control);
        try {
          c.write(dir.path());
        } catch (const EngineError& error) {
          ended = error.code();
        }
      });
      const LockWait wait = told.get_future().get();
      EXPECT_EQ(wait.writing, Manifest::fileURL(dir.path()));
      if (c.behindOwnWriter) {
        EXPECT_EQ(wait.pid, ::getpid());
      } else {
        EXPECT_EQ(wait.pid, holder.pid());
        EXPECT_EQ(wait.note, "process " + std::to_string(holder.pid()) + " (job held-by-test)");
        EXPECT_FALSE(wait.program.empty());
      }
      if (stop) {
        control.stop();
        writer.join();
        EXPECT_EQ(ended, "stopped");
        EXPECT_EQ(pathsIn(dir.path()), std::vector<std::string>{"first"});
        EXPECT_TRUE(fs::exists(dir / ".vessik-manifest.lock")) << "the holder's lock file went";
        EXPECT_TRUE(holder.release());
      } else {
        EXPECT_TRUE(holder.release());
        writer.join();
        EXPECT_EQ(ended, "written");
      }
      if (own.joinable()) own.join();
      EXPECT_FALSE(control.lockWait()) << "the wait is over";
      if (!stop) {
        const std::vector<std::string> expected =
            c.behindOwnWriter ? std::vector<std::string>{"first", "new", "own"}
                              : std::vector<std::string>{"first", "new"};
        EXPECT_EQ(pathsIn(dir.path()), expected);
      }
    }
  }
}
