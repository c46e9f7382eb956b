#pragma once
// The pause-and-stop switch of one job, shared by reference between the application and the job's
// worker threads. Every member may be called from any thread.

#include <condition_variable>
#include <mutex>

namespace vessik {

class RunControl {
 public:
  /// Both flags as read together under the lock.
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
  /// The check a worker makes between files: blocks while paused and not stopped, then throws
  /// EngineError::stopped() when the job is stopped. Emits nothing; callers that report a pause
  /// look at flags() first.
  void checkpoint();

 private:
  mutable std::mutex mutex_;
  std::condition_variable condition_;
  bool isPaused_ = false;
  bool isStopped_ = false;
};

}  // namespace vessik
