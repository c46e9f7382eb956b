#include "engine/backup/records/run_control.hpp"

#include "engine/backup/records/engine_error.hpp"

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
  condition_.wait(lock, [this] { return !isPaused_ || isStopped_; });
  return Flags{isPaused_, isStopped_};
}

void RunControl::checkpoint() {
  // waitWhilePaused has let go of the lock by the time it returns, so nothing is thrown under it.
  if (waitWhilePaused().isStopped) throw EngineError::stopped();
}

}  // namespace vessik
