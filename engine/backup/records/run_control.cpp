#include "engine/backup/records/run_control.hpp"

#include <algorithm>

#include "engine/backup/records/engine_error.hpp"

namespace vessik {

void RunControl::pause() {
  std::lock_guard lock(mutex_);
  flags_ |= pausedBit;
}

void RunControl::resume() {
  {
    std::lock_guard lock(mutex_);
    flags_ &= ~pausedBit;
  }
  condition_.notify_all();
}

void RunControl::stop() {
  {
    std::lock_guard lock(mutex_);
    flags_ |= stoppedBit;
  }
  condition_.notify_all();
}

RunControl::Flags RunControl::flagsNow() const {
  const unsigned now = flags_;
  return Flags{(now & pausedBit) != 0, (now & stoppedBit) != 0};
}

bool RunControl::stopped() const { return flagsNow().isStopped; }

RunControl::Flags RunControl::flags() const { return flagsNow(); }

RunControl::Flags RunControl::waitWhilePaused() {
  const auto free = [this] {
    const Flags now = flagsNow();
    return !now.isPaused || now.isStopped;
  };
  // Not paused: nothing to wait for, and no lock to meet the other threads' looks at.
  if (free()) return flagsNow();
  std::unique_lock lock(mutex_);
  if (free()) return flagsNow();
  ++pauseWaits_;
  const std::function<void(bool)> told = pauseReachedChanged_;
  // Told outside the lock: the listener may look at the flags. A resume meanwhile is seen by the
  // wait below at once.
  lock.unlock();
  if (told) told(true);
  lock.lock();
  condition_.wait(lock, free);
  --pauseWaits_;
  const Flags flags = flagsNow();
  lock.unlock();
  if (told) told(false);
  return flags;
}

bool RunControl::pauseReached() const {
  std::lock_guard lock(mutex_);
  return pauseWaits_ > 0;
}

void RunControl::onPauseReached(std::function<void(bool reached)> changed) {
  std::lock_guard lock(mutex_);
  pauseReachedChanged_ = std::move(changed);
}

void RunControl::checkpoint() {
  // waitWhilePaused has let go of the lock by the time it returns, so nothing is thrown under it.
  if (waitWhilePaused().isStopped) throw EngineError::stopped();
}

std::optional<LockWait> RunControl::lockWait() const {
  std::lock_guard lock(mutex_);
  if (lockWaits_.empty()) return std::nullopt;
  return lockWaits_.front();
}

void RunControl::onLockWait(std::function<void(const std::optional<LockWait>&)> changed) {
  std::lock_guard lock(mutex_);
  lockWaitChanged_ = std::move(changed);
}

void RunControl::lockWaitBegins(const LockWait& wait) {
  {
    std::lock_guard lock(mutex_);
    lockWaits_.push_back(wait);
  }
  tellLockWait();
}

void RunControl::lockWaitEnds(const LockWait& wait) {
  {
    std::lock_guard lock(mutex_);
    auto found = std::find(lockWaits_.begin(), lockWaits_.end(), wait);
    if (found != lockWaits_.end()) lockWaits_.erase(found);
  }
  tellLockWait();
}

void RunControl::tellLockWait() {
  std::function<void(const std::optional<LockWait>&)> changed;
  std::optional<LockWait> now;
  {
    std::lock_guard lock(mutex_);
    changed = lockWaitChanged_;
    if (!lockWaits_.empty()) now = lockWaits_.front();
  }
  // Outside the lock: whoever is told may look at the control.
  if (changed) changed(now);
}

void RunControl::pauseOrStop(std::chrono::milliseconds period) {
  if (waitForStop(period)) throw EngineError::stopped();
}

bool RunControl::waitForStop(std::chrono::milliseconds period) const {
  std::unique_lock lock(mutex_);
  return condition_.wait_for(lock, period, [this] { return flagsNow().isStopped; });
}

}  // namespace vessik
