/*
 * Keeps a pause and a stop flag under one mutex, for threads that poll them or block while paused.
 * Nothing here clears a stop.
 */
#include "engine/backup/run_control.hpp"

namespace vessik {

void RunControl::pause() {
  std::lock_guard lock(mutex_);
  isPaused_ = true;
}

void RunControl::resume() {
  {
    std::lock_guard lock(mutex_);
    isPaused_ = false;
  }
  condition_.notify_all();
}

void RunControl::stop() {
  {
    std::lock_guard lock(mutex_);
    isStopped_ = true;
  }
  condition_.notify_all();
}

bool RunControl::stopped() const {
  std::lock_guard lock(mutex_);
  return isStopped_;
}

RunControl::Flags RunControl::flags() const {
  std::lock_guard lock(mutex_);
  return Flags{isPaused_, isStopped_};
}

RunControl::Flags RunControl::waitWhilePaused() {
  std::unique_lock lock(mutex_);
  // Stop ends the wait even while paused, so both returned flags can be true.
  condition_.wait(lock, [this] { return !isPaused_ || isStopped_; });
  return Flags{isPaused_, isStopped_};
}

}  // namespace vessik
