#pragma once
// The pause-and-stop switch of one job, shared by reference between the application and the job's
// worker threads. Every member may be called from any thread. The job's waits for a lock another
// holder has listen to it: they end as the job's stop, and tell whom they wait for.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/core/lock_wait.hpp"

namespace vessik {

class RunControl : public LockWaitListener {
 public:
  /// Both flags as read together.
  struct Flags {
    bool isPaused = false;
    bool isStopped = false;
  };

  RunControl() = default;
  RunControl(const RunControl&) = delete;
  RunControl& operator=(const RunControl&) = delete;

  /// Sets the pause flag. Wakes nobody: no worker waits for a pause to begin.
  void pause();
  /// Clears the pause flag and wakes every waiting worker.
  void resume();
  /// Sets the stop flag for good and wakes every waiting worker, so a paused worker ends at once.
  /// The pause flag is left as it is.
  void stop();
  /// The stop flag.
  bool stopped() const;

  /// Both flags at once (a checkpoint's first look).
  Flags flags() const;
  /// Blocks while the job is paused and not stopped; the lock is released while blocked. Returns
  /// the flags as they were when the wait ended. Returns at once when not paused.
  Flags waitWhilePaused();
  /// Whether a worker blocks in waitWhilePaused now: the job has reached its pause.
  bool pauseReached() const;
  /// Told, on the worker's thread and outside the lock, true as a worker begins to block in
  /// waitWhilePaused and false as it leaves. Set before the job starts.
  void onPauseReached(std::function<void(bool reached)> changed);
  /// The check a worker makes between files: blocks while paused and not stopped, then throws
  /// EngineError::stopped() when the job is stopped. Emits nothing; callers that report a pause
  /// look at flags() first.
  void checkpoint();

  /// What the job waits for now (the first of its waits for a lock another holder has), nullopt
  /// when it waits for none.
  std::optional<LockWait> lockWait() const;
  /// Told, on the waiting thread, whenever lockWait changes. Set before the job starts.
  void onLockWait(std::function<void(const std::optional<LockWait>&)> changed);

  void lockWaitBegins(const LockWait& wait) override;
  void lockWaitEnds(const LockWait& wait) override;
  /// Waits while neither period has passed nor the job is stopped; throws EngineError::stopped()
  /// once it is.
  void pauseOrStop(std::chrono::milliseconds period) override;
  /// Waits while neither period has passed nor the job is stopped; whether it is stopped.
  bool waitForStop(std::chrono::milliseconds period) const;

 private:
  void tellLockWait();
  Flags flagsNow() const;

  static constexpr unsigned pausedBit = 1, stoppedBit = 2;

  mutable std::mutex mutex_;
  mutable std::condition_variable condition_;
  // Both flags in one word, changed under the lock (the waits look at them there) and read without
  // it: the run's thread and its workers look at them at every file.
  std::atomic<unsigned> flags_ = 0;
  std::vector<LockWait> lockWaits_;
  int pauseWaits_ = 0;  // workers blocked in waitWhilePaused
  std::function<void(bool)> pauseReachedChanged_;
  std::function<void(const std::optional<LockWait>&)> lockWaitChanged_;
};

}  // namespace vessik
