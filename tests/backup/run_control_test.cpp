/*
 * Checks the pause and stop flags of one RunControl and the wait that workers do on them. The two
 * flags are independent: resume clears only the pause, and stop sets its own flag and leaves the
 * pause alone. Either call ends waitWhilePaused, which hands back both flags so that a worker can
 * tell why it woke.
 */
#include "engine/backup/run_control.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace vessik;

TEST(RunControl, StartsRunningAndStopIsFinal) {
  RunControl control;
  EXPECT_FALSE(control.flags().isPaused);
  EXPECT_FALSE(control.stopped());
  control.pause();
  control.stop();
  control.stop();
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
    // Signalled before the wait is entered, so stop may come while the worker is blocked or just
    // before; the expected flags are the same in both orders.
    waiting.set_value();
    return control.waitWhilePaused();
  });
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
  control.resume();
  EXPECT_FALSE(first.get().isPaused);
  EXPECT_FALSE(second.get().isPaused);
}
