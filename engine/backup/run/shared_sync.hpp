#pragma once
// One file-system sync shared by a batch's copies that lie on one file system. Two copies on one
// drive would sync it twice, and on a drive that serves one request at a time (a loop device) the
// second flush holds up the card's reads and the read-back. Used by the checkers' syncing threads.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace vessik {

class RunControl;

class SharedSyncs {
 public:
  /// deviceOf: the device each copy of the batch that is to be synced writes its files on. A
  /// device with one copy is not shared: its copy syncs it alone.
  explicit SharedSyncs(const std::map<int, std::uint64_t>& deviceOf);

  /// The copies' files are dated (or failed to be): a sync they share may begin. Once for each
  /// copy given to the constructor, before or after its sync is asked for.
  void arrive(const std::vector<int>& copies);

  /// Syncs the file system of the file open as fd, on device, through FileOps::syncFileSystem:
  /// 0, or the errno of a failed sync. On a shared file system the first asker to find every copy
  /// there arrived syncs through its own handle, and every asker takes that sync's outcome: a
  /// failed sync fails each copy that shares it, as a sync of its own would. An asker stopped
  /// while it waits for the others syncs through its own handle at once.
  int sync(int fd, std::uint64_t device, const RunControl& control);

 private:
  struct Shared {
    int waiting = 0;  // copies not yet arrived
    bool began = false;
    bool done = false;
    int error = 0;
  };

  std::map<int, std::uint64_t> deviceOf_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::uint64_t, Shared> shared_;  // only devices with two copies or more
};

}  // namespace vessik
