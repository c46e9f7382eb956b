#pragma once
// A wait for a lock that another holder has (another process writing a drive's manifest, a Ctrl-Z'd
// tool, a writer stuck on a dying drive) lasts as long as the holder lives. A job's waits listen
// to the job meanwhile: they tell it whom they wait for, and end as the job's stop when it is
// stopped.

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace vessik {

/// Whom a wait is for and what it waits to write.
struct LockWait {
  /// The file the holder writes, and the waiter after it (a drive's manifest, its notes catalog).
  std::filesystem::path writing;
  /// The holding process, when it can be told; its program's name ("vessik-engine"), "" when
  /// unknown.
  std::optional<int> pid;
  std::string program;
  /// What the holder wrote into the lock file ("process 12 (job …)"), "" when nothing.
  std::string note;

  bool operator==(const LockWait&) const = default;
};

/// What a lock wait of a job listens to (a job's control). Called on the waiting thread.
class LockWaitListener {
 public:
  virtual ~LockWaitListener() = default;
  /// The wait begins: once per wait, before the first pause.
  virtual void lockWaitBegins(const LockWait& wait) = 0;
  /// The wait ended, however it ended (the lock taken, an error, the job's stop).
  virtual void lockWaitEnds(const LockWait& wait) = 0;
  /// Returns after period at the latest, at once when the job is stopped; then throws what the
  /// job's stop throws.
  virtual void pauseOrStop(std::chrono::milliseconds period) = 0;
};

/// While it lives, the lock waits of the calling thread listen to listener (the one before comes
/// back when it goes). A thread with no listener waits for as long as the holder lives.
class ListeningToLockWaits {
 public:
  explicit ListeningToLockWaits(LockWaitListener& listener);
  ~ListeningToLockWaits();
  ListeningToLockWaits(const ListeningToLockWaits&) = delete;
  ListeningToLockWaits& operator=(const ListeningToLockWaits&) = delete;

  /// The calling thread's listener, null for none.
  static LockWaitListener* current();

 private:
  LockWaitListener* before_;
};

/// The pauses between a waiter's tries: short at first (most holders finish in a moment), then
/// at most 100 ms, so that a stop is heard within that.
class LockWaitPauses {
 public:
  std::chrono::milliseconds next();

 private:
  std::chrono::milliseconds pause_{1};
};

/// Locks mutex (a lock of this process whose holder may itself wait for another process), waiting
/// as a lock wait does: with a listener, tried again after each pause, telling it of wait; with
/// none, blocked until it is free. The threads that wait for one mutex here take it in the order
/// they came. Throws what the listener's stop throws.
std::unique_lock<std::mutex> lockListening(std::mutex& mutex, const LockWait& wait);

/// Who holds a lock on the file open as fd, as far as the system tells: the holder's note in the
/// file (its first 256 bytes), and the process from the note ("process <pid>") or from
/// /proc/locks, with its program's name. Never fails.
LockWait lockHolderOf(int fd, const std::filesystem::path& writing);

}  // namespace vessik
