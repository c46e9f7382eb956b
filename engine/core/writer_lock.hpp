#pragma once
// One writer at a time, across processes, for files that are read, changed and written whole.
// (Made beside the atomic writes, in atomic_file.cpp.)

#include <filesystem>
#include <string>

namespace vessik {

/// An exclusive flock on a hidden lock file in a folder, held from the read of the old file to
/// the rename of the new one; every process's writers of those files take the same one. Waits
/// for as long as another holder lives. The holder removes the lock file as it lets go, so that
/// nothing is left on the drive: a waiter that then holds the lock of the removed file locks the
/// file at the name anew, and a lock file left by a holder that was killed is taken and removed by
/// the next writer. On a file system that offers no locks its writers stay uncoordinated.
class WriterLock {
 public:
  /// Locks folder/name (folder may be a held folder's path). Throws
  /// std::filesystem::filesystem_error when the lock file cannot be made or locked.
  WriterLock(const std::filesystem::path& folder, const std::string& name);
  ~WriterLock();
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;

 private:
  void release();

  int folder_ = -1;
  int fd_ = -1;
  std::string name_;
};

}  // namespace vessik
