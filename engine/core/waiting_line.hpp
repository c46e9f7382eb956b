#pragma once
// The order in which the writers waiting for one lock file take it, across processes and threads:
// first come, first served. The lock itself stays the exclusive flock on its file, which writers
// of older versions take too; the line only keeps the order among those that join it.

#include <filesystem>
#include <string>

#include "engine/core/lock_wait.hpp"

namespace vessik {

/// A writer's place in the line of one lock: "<lock name>.line" beside the lock file, whose byte
/// 0 its joiners lock briefly to take their places in turn, and whose byte n the n-th joiner
/// locks (an open-file-description record lock) until it has the lock or gives up. A place is let
/// go when its writer's file closes, so a writer that dies leaves the line at once. The last to
/// leave removes the file, so nothing stays beside the lock.
class WaitingLine {
 public:
  /// Joins the line of the lock file name in the folder open as folderFd (which must stay open
  /// while the place is held). A line that cannot be joined (its file cannot be made or locked,
  /// the file system offers no record locks) keeps no order: the place is then always first.
  /// Never fails.
  /// Joining takes the line's file in turn with other joiners, for a moment; a listener hears
  /// that wait too, and its stop is thrown.
  WaitingLine(int folderFd, const std::string& name, LockWaitListener* listener);
  /// Leaves the line.
  ~WaitingLine();
  WaitingLine(const WaitingLine&) = delete;
  WaitingLine& operator=(const WaitingLine&) = delete;

  /// Whether every writer that joined before has had the lock or left.
  bool first() const;
  /// Returns once first(): with a listener, looked at again after each pause, and throws what the
  /// listener's stop throws; with none, blocked until then.
  void awaitFirst(LockWaitListener* listener) const;
  /// Lets go of the place (the lock is had, or given up): the next in line is first. Never fails.
  void leave();

  /// Removes the line's file of the lock file lockName in the folder open as folderFd when
  /// nobody is in it (its last writer died in it). Never fails.
  static void removeDead(int folderFd, const std::string& lockName);
  /// The line's file name for a lock file's.
  static std::string fileName(const std::string& lockName);

 private:
  int folder_ = -1;
  std::string name_;
  int fd_ = -1;
  long long place_ = 0;
};

/// Whether name in the folder open as folderFd still leads to the file open as fd (a holder that
/// lets go of a lock file removes it, and a waiter then locks the name anew).
bool stillAtName(int folderFd, const std::string& name, int fd);

}  // namespace vessik
