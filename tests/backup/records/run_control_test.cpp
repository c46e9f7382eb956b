#include "engine/backup/records/run_control.hpp"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "engine/backup/records/engine_error.hpp"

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
