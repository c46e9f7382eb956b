// The shared file-system syncs of a batch, asked by the checkers' syncing threads.

#include "engine/backup/run/shared_sync.hpp"

#include <cerrno>
#include <chrono>

#include "engine/backup/records/run_control.hpp"
#include "engine/core/file_ops.hpp"

namespace vessik {

namespace {

int ownSync(int fd) { return fileOps().syncFileSystem(fd) == 0 ? 0 : errno; }

// How often a wait for the other copies' sync looks at Stop, which does not wake it.
constexpr std::chrono::milliseconds stopLook{50};

}  // namespace

SharedSyncs::SharedSyncs(const std::map<int, std::uint64_t>& deviceOf) : deviceOf_(deviceOf) {
  std::map<std::uint64_t, int> copies;
  for (const auto& [copy, device] : deviceOf_) ++copies[device];
  for (const auto& [device, count] : copies) {
    if (count > 1) shared_[device].waiting = count;
  }
}

void SharedSyncs::arrive(const std::vector<int>& copies) {
  std::lock_guard lock(mutex_);
  for (int copy : copies) {
    auto device = deviceOf_.find(copy);
    if (device == deviceOf_.end()) continue;
    auto shared = shared_.find(device->second);
    if (shared != shared_.end()) --shared->second.waiting;
  }
  changed_.notify_all();
}

int SharedSyncs::sync(int fd, std::uint64_t device, const RunControl& control) {
  std::unique_lock lock(mutex_);
  auto found = shared_.find(device);
  if (found == shared_.end()) {
    lock.unlock();
    return ownSync(fd);
  }
  Shared& shared = found->second;
  for (;;) {
    if (shared.done) return shared.error;
    if (!shared.began && shared.waiting <= 0) break;
    if (control.stopped()) {
      lock.unlock();
      return ownSync(fd);
    }
    changed_.wait_for(lock, stopLook);
  }
  // Begun after every copy here was dated: it covers them all. Through this asker's handle: a
  // write error is told to every handle of the file system opened before it that has not been
  // told, so the other copies' handles, opened while the same batch was written, would hear the
  // same, short of one a sync in between already told, which failed the copies it covered.
  shared.began = true;
  lock.unlock();
  const int error = ownSync(fd);
  lock.lock();
  shared.done = true;
  shared.error = error;
  changed_.notify_all();
  return error;
}

}  // namespace vessik
