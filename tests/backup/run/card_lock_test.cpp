// Two runs of one card at once: the second waits for the first, saying whom it waits for, then
// finds the first one's files on the copy rather than placing every file again under another
// name; stopped while it waits, it ends at once and writes nothing.

#include "engine/backup/store/card_lock.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "backup/run/run_fixtures.hpp"
#include "engine/core/lock_wait.hpp"
#include "engine/vessik_engine.hpp"

using namespace vessik;
using namespace vessik::test::run;
namespace fs = std::filesystem;

namespace {

/// Whichever comes first of a run's wait for a lock and its end.
struct FirstOf {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<LockWait> waited;
  bool ended = false;

  void wait(const LockWait& lock) {
    const std::lock_guard held(mutex);
    if (!waited) waited = lock;
    changed.notify_all();
  }
  void end() {
    const std::lock_guard held(mutex);
    ended = true;
    changed.notify_all();
  }
  /// True when the run waited before it ended.
  bool waitedFirst() {
    std::unique_lock held(mutex);
    changed.wait(held, [&] { return waited || ended; });
    return waited.has_value();
  }
};

struct ThreeFiles : RunFixture {
  ThreeFiles() : RunFixture(1) {
    for (const char* rel : {"DCIM/A.JPG", "DCIM/B.JPG", "DCIM/C.JPG"}) {
      rels.push_back(rel);
      bytes.push_back(add(rel, 120'000));
    }
  }
  std::vector<std::string> rels;
  std::vector<std::string> bytes;
};

}  // namespace

TEST(CardLock, ASecondRunOfTheCardWaitsForTheFirstThenFindsItsFiles) {
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped while it waits" : "let go");
    ThreeFiles f;
    // The first run holds at its first chunk until let go.
    test::Signal copying, go;
    std::atomic<bool> held = false;
    f.hooks.afterChunk = [&](const std::string&) {
      if (held.exchange(true)) return;
      copying.give();
      go.await();
    };
    const RunRequest firstRequest = f.request();
    Outcome first;
    std::thread firstRun([&] { first = f.perform(firstRequest); });
    copying.await();

    const auto engine =
        std::make_shared<VessikEngine>(f.volumes, f.dates, f.journal, EngineHooks::none());
    const RunRequest secondRequest = f.request();
    RunControl control;
    FirstOf second;
    control.onLockWait([&](const std::optional<LockWait>& wait) {
      if (wait) second.wait(*wait);
    });
    Outcome outcome;
    std::thread secondRun([&] {
      try {
        outcome.summary = engine->perform(secondRequest, control, [](const EngineEvent&) {});
      } catch (const EngineError& error) {
        outcome.error = error;
      }
      second.end();
    });
    const bool waited = second.waitedFirst();
    EXPECT_TRUE(waited) << "the second run did not wait for the first";
    if (waited) {
      EXPECT_EQ(second.waited->pid, ::getpid());
      EXPECT_EQ(second.waited->note,
                "process " + std::to_string(::getpid()) + " (job " + firstRequest.jobId + ")");
      EXPECT_EQ(second.waited->writing, f.card);
    }
    if (stop) {
      control.stop();
      secondRun.join();
      EXPECT_TRUE(outcome.endedWith(EngineError::Case::stopped));
    }
    go.give();
    firstRun.join();
    if (!stop) secondRun.join();

    ASSERT_TRUE(first.summary) << first.otherError;
    EXPECT_EQ(first.summary->copied, 3);
    if (!stop) {
      ASSERT_TRUE(outcome.summary);
      EXPECT_EQ(outcome.summary->copied, 0);
      EXPECT_EQ(outcome.summary->alreadyPresent, 3);
    }
    f.expectComplete(1, f.rels, f.bytes);
    EXPECT_EQ(f.journalEntries(), std::vector<std::string>{}) << "a lock or its line stays";
  }
}
