// The owner of the process's background threads, and leaving the process through it. Asking
// everything to stop marks the process as leaving for good, so those cases run in a child
// process of their own.

#include "engine/core/owned_threads.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/process_end.hpp"

using namespace vessik;
using namespace std::chrono_literals;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

namespace {

/// A gate a thread waits at until another opens it.
class Gate {
 public:
  void open() {
    {
      // The flag changes under the mutex, so a waiter cannot find it false and then miss the
      // notification before it sleeps.
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    // Testing the flag lets a thread that arrives after open() pass at once, and sends one that
    // woke for no reason back to sleep.
    opened_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

class OwnedThreadsTest : public testing::Test {
 protected:
  // In this style the child runs the test program afresh up to the death test, instead of going on
  // from a fork of a process that may already have threads.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

}  // namespace

// The work can end only through its stop callback, which opens the gate it waits at. The 24 hour
// limit is never meant to be reached: stopAll returns once the work has ended. Exit status 1 means
// the first round failed, 2 the late one.
TEST_F(OwnedThreadsTest, StopAllAsksEveryThreadWaitsForItAndAsksLateOnesAtOnce) {
  EXPECT_EXIT(
      {
        Gate stopped;
        bool askedInside = false;
        OwnedThreads::start(
            "waiting work",
            [&] {
              stopped.wait();
              // Read on the owned thread itself; the same question from the main thread is
              // answered with false at the end of this test.
              askedInside = OwnedThreads::stopAsked();
            },
            [&] { stopped.open(); });
        const std::vector<std::string> left = OwnedThreads::stopAll(24h);
        if (!left.empty() || !askedInside || OwnedThreads::live() != 0) std::_Exit(1);
        // Work started while the process leaves is asked to stop as it starts.
        bool lateAsked = false;
        Gate lateStop;
        OwnedThreads::start(
            "late work",
            [&] {
              lateStop.wait();
              lateAsked = OwnedThreads::stopAsked();
            },
            [&] { lateStop.open(); });
        OwnedThreads::waitAll();
        std::_Exit(lateAsked && !OwnedThreads::stopAsked() ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}

// This work has no stop callback, so a limit of 0 ms passes while it still waits, and its name
// comes back. It remains owned: once the gate opens, waitAll must bring the live count to 0.
TEST_F(OwnedThreadsTest, WorkThatDoesNotStopIsNamedAndStillWaitedForLater) {
  EXPECT_EXIT(
      {
        Gate release;
        OwnedThreads::start("stubborn work", [&] { release.wait(); });
        const std::vector<std::string> left = OwnedThreads::stopAll(0ms);
        if (left != std::vector<std::string>{"stubborn work"}) std::_Exit(1);
        release.open();
        OwnedThreads::waitAll();
        std::_Exit(OwnedThreads::live() == 0 ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}

TEST(OwnedThreads, AnExceptionEndsOnlyItsOwnThreadWithALogLine) {
  std::vector<std::string> lines;
  std::mutex linesMutex;
  setLogSink([&](std::string_view line) {
    // The line is logged from the thread that threw, not from the test's own.
    std::lock_guard lock(linesMutex);
    lines.emplace_back(line);
  });
  OwnedThreads::start("throwing work", [] { throw std::runtime_error("no such file"); });
  OwnedThreads::waitAll();
  // The sink refers to lines and linesMutex, so it is taken away before they go out of scope, and
  // only after waitAll, when the thread can no longer log.
  setLogSink(nullptr);
  EXPECT_EQ(OwnedThreads::live(), 0);
  EXPECT_THAT(lines, testing::ElementsAre("throwing work ended with an error: no such file"));
  EXPECT_FALSE(OwnedThreads::stopAsked());  // not one of ours
}

// leaveProcess hands the status back to its caller; the child passes it to _Exit, so a status of 4
// shows that the call returned.
TEST_F(OwnedThreadsTest, LeavingReturnsTheStatusOnceTheWorkHasStopped) {
  EXPECT_EXIT(
      {
        Gate stop;
        OwnedThreads::start(
            "stoppable work", [&] { stop.wait(); }, [&] { stop.open(); });
        std::_Exit(leaveProcess(4));
      },
      testing::ExitedWithCode(4), "");
}

// The gate never opens, so stopWorkOrExit must end the process itself with status 3. Had it
// returned, exit(0) would give the wrong status and run the handler, whose text would show on
// stderr.
TEST_F(OwnedThreadsTest, WorkThatWillNotStopEndsTheProcessWithoutItsExitHandlers) {
  EXPECT_EXIT(
      {
        std::atexit([] { std::fputs("exit handlers ran\n", stderr); });
        Gate never;
        OwnedThreads::start("stubborn work", [&] { never.wait(); });
        stopWorkOrExit(3, 0ms);
        std::exit(0);
      },
      testing::ExitedWithCode(3),
      AllOf(HasSubstr("Vessik: stubborn work did not stop within 0 ms"),
            Not(HasSubstr("exit handlers ran"))));
}
