/*
 * Exercises RunControl, through which an owner pauses, resumes or stops a worker on another
 * thread. The worker looks at the flags in waitWhilePaused, which blocks during a pause and
 * returns the flags it saw, or in checkpoint, which throws EngineError once the run is stopped.
 * Tests run workers with std::async and use promises to order the two threads without sleeping.
 */
#include "engine/backup/records/run_control.hpp"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/backup/records/engine_error.hpp"

using namespace vessik;

TEST(RunControl, StartsRunningAndStopIsFinal) {
  RunControl control;
  EXPECT_FALSE(control.flags().isPaused);
  EXPECT_FALSE(control.stopped());
  control.pause();
  control.stop();
  control.stop();
  // Resume clears the pause flag but not the stop flag, and a second stop changes nothing.
  control.resume();
  EXPECT_TRUE(control.stopped()) << "nothing clears the stop flag";
  EXPECT_FALSE(control.flags().isPaused);
}

TEST(RunControl, PauseThenResumeBeforeACheckpointLeavesNothingToWaitFor) {
  RunControl control;
  control.pause();
  control.resume();
  RunControl::Flags seen = control.waitWhilePaused();
  EXPECT_FALSE(seen.isPaused);
  EXPECT_FALSE(seen.isStopped);
}

TEST(RunControl, StopWakesAPausedWorkerAndLeavesThePauseFlagSet) {
  RunControl control;
  control.pause();
  std::promise<void> waiting;
  auto worker = std::async(std::launch::async, [&] {
    waiting.set_value();
    return control.waitWhilePaused();
  });
  // The promise shows only that the worker is about to wait, not that it is blocked. Either order
  // passes, because stop is kept as a flag that a late worker still sees.
  waiting.get_future().wait();
  control.stop();
  RunControl::Flags seen = worker.get();
  EXPECT_TRUE(seen.isStopped);
  EXPECT_TRUE(seen.isPaused) << "stop leaves the pause flag as it is";
}

TEST(RunControl, ResumeWakesEveryWaitingWorker) {
  RunControl control;
  control.pause();
  std::promise<void> firstWaiting, secondWaiting;
  auto first = std::async(std::launch::async, [&] {
    firstWaiting.set_value();
    return control.waitWhilePaused();
  });
  auto second = std::async(std::launch::async, [&] {
    secondWaiting.set_value();
    return control.waitWhilePaused();
  });
  firstWaiting.get_future().wait();
  secondWaiting.get_future().wait();
  // One resume has to release both workers; if only one woke, a get below would block forever.
  control.resume();
  EXPECT_FALSE(first.get().isPaused);
  EXPECT_FALSE(second.get().isPaused);
}

TEST(RunControl, CheckpointWaitsWhilePausedAndThrowsOnceStopped) {
  RunControl running;
  EXPECT_NO_THROW(running.checkpoint());

  RunControl stopped;
  stopped.stop();
  EXPECT_THROW(stopped.checkpoint(), EngineError);

  for (bool stopWhilePaused : {false, true}) {
    SCOPED_TRACE(stopWhilePaused ? "stopped while paused" : "resumed");
    RunControl control;
    control.pause();
    auto worker = std::async(std::launch::async, [&]() -> std::string {
      try {
        control.checkpoint();
        return "went on";
      } catch (const EngineError& e) {
        return e.code();
      }
    });
    // The zero timeout only polls. A thread that has not started yet also counts as timeout, so
    // slow scheduling cannot fail this check.
    EXPECT_EQ(worker.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
        << "a paused checkpoint returned at once";
    if (stopWhilePaused) {
      control.stop();
    } else {
      control.resume();
    }
    EXPECT_EQ(worker.get(), stopWhilePaused ? "stopped" : "went on");
  }
}

// The owner hears when the worker has reached its pause and when it leaves it, and can ask at any
// time: a pause not reached yet, or one resumed before the worker looked, is never reported.
TEST(RunControl, AWorkerReachingItsPauseIsToldAndCanBeAskedFor) {
  RunControl control;
  std::promise<void> reached, left;
  std::vector<bool> told;
  // Each promise can be set only once, so a repeated report of the same state would throw. The
  // value is recorded before the promise is set, so waiting on left makes both entries visible to
  // the test.
  control.onPauseReached([&](bool now) {
    told.push_back(now);
    (now ? reached : left).set_value();
  });
  control.pause();
  EXPECT_FALSE(control.pauseReached()) << "paused, but no worker has looked yet";
  auto worker = std::async(std::launch::async, [&] { return control.waitWhilePaused(); });
  reached.get_future().wait();
  EXPECT_TRUE(control.pauseReached());
  control.resume();
  EXPECT_FALSE(worker.get().isPaused);
  left.get_future().wait();
  EXPECT_FALSE(control.pauseReached());
  EXPECT_EQ(told, (std::vector<bool>{true, false}));

  // Not paused: the wait returns without a word.
  control.waitWhilePaused();
  EXPECT_EQ(told.size(), 2u);
}
