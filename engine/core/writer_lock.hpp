#pragma once
// One writer at a time, across processes, for files that are read, changed and written whole.
// (Made beside the atomic writes, in atomic_file.cpp.)

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace vessik {

class LockWaitListener;

/// An exclusive flock on a hidden lock file in a folder, held from the read of the old file to
/// the rename of the new one; every process's writers of those files take the same one. Waits
/// for as long as another holder lives. The holder removes the lock file as it lets go, so that
/// nothing is left on the drive: a waiter that then holds the lock of the removed file locks the
/// file at the name anew, and a lock file left by a holder that was killed is taken and removed by
/// the next writer (or by removeDead). Writers that wait take it in the order they came, across
/// processes (WaitingLine). On a file system that offers no locks its writers stay
/// uncoordinated.
class WriterLock {
 public:
  /// Who holds the lock and what it writes under it, for whoever waits.
  struct Named {
    Named(std::string holder, std::filesystem::path writing, std::string doing = {})
        : holder(std::move(holder)), writing(std::move(writing)), doing(std::move(doing)) {}

    /// Written into the lock file while held ("process 12 (job …)").
    std::string holder;
    /// The file written under the lock: named in the waiter's log line and in errors.
    std::filesystem::path writing;
    /// What the waiter's log line says the holder is to finish ("copying /media/CARD"); "writing
    /// <writing>" when empty.
    std::string doing;
  };

  /// Locks folder/name (folder may be a held folder's path). Throws
  /// std::filesystem::filesystem_error when the lock file cannot be made or locked.
  WriterLock(const std::filesystem::path& folder, const std::string& name);
  /// The same, naming its holder and what it writes as the constructor below does.
  WriterLock(const std::filesystem::path& folder, const std::string& name, const Named& named);
  /// Locks name in the folder open as folderFd, which stays the caller's and must stay open while
  /// the lock is held. The holder writes named.holder into the lock file; a writer that finds the
  /// lock taken logs "waiting for <holder> to finish writing <named.writing>" before it waits (the
  /// holder as its note says, else as the system tells: "process 12 (flock)").
  /// Throws std::filesystem::filesystem_error naming named.writing when the lock file cannot be
  /// made or locked.
  WriterLock(int folderFd, const std::string& name, const Named& named);
  ~WriterLock();
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;

  /// Removes folder/name when a writer that died left it: only while it is locked here and the
  /// name still leads to the file locked, so a live holder's stays and a writer that opened it
  /// meanwhile locks the name anew; and its line's file when nobody is in it. Never fails.
  static void removeDead(const std::filesystem::path& folder, const std::string& name);

 private:
  WriterLock(const std::filesystem::path& folder, const std::string& name, const Named* named);
  void take(const std::filesystem::path& shown, const Named* named);
  /// Waits until fd_ is locked here (its turn in the line come): flock's result, its errno kept.
  int waitForHolder(LockWaitListener* listener);
  void release();

  int folder_ = -1;
  bool ownsFolder_ = false;
  int fd_ = -1;
  std::string name_;
};

}  // namespace vessik
