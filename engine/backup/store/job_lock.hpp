#pragma once
// The exclusive lock a running job holds on "<jobId>.lock" beside its journal.
// While it is held, another job's recovery (in this process or another) leaves the job's partial
// files alone. It is an flock on an open file, so it ends however the job ends, a crash included.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vessik {

/// A job takes its lock before it first saves its journal and holds it until the journal is
/// deleted or saved as finished. Recovery takes the lock of each journal it works on, and says so
/// in the lock file: a job that finds it held then waits for the recovery rather than passing the
/// journal over as a running job's.
class JobLock {
 public:
  /// folder/<jobId>.lock
  static std::filesystem::path lockPath(const std::filesystem::path& journalFolder,
                                        const std::string& jobId);

  /// Takes the job's lock without waiting; the folder must exist. nullopt when someone else holds
  /// it: another process, or another JobLock of this process. Throws std::system_error when the
  /// lock file cannot be opened or locked, and std::invalid_argument for a job id that is not a
  /// plain file name.
  static std::optional<JobLock> tryAcquire(const std::filesystem::path& journalFolder,
                                           const std::string& jobId);

  /// As tryAcquire, for a recovery (or a replay) of the dead job's journal: the lock file then
  /// names this process and what it does ("process <pid> (recovering job <jobId>)").
  static std::optional<JobLock> tryAcquireToRecover(const std::filesystem::path& journalFolder,
                                                    const std::string& jobId);

  /// Whether the job's lock is held now by a recovery (tryAcquireToRecover) of another JobLock.
  /// Never fails.
  static bool heldByRecovery(const std::filesystem::path& journalFolder, const std::string& jobId);

  /// When the job's lock is held by another job's recovery (tryAcquireToRecover): waits until it
  /// is let go and returns true. The wait is the calling thread's lock wait (its listener told,
  /// with writing as what the recovery writes: a manifest of a copy the journal names; it ends as
  /// the job's stop does); with no listener it lasts as long as the recovery. False at once when
  /// the lock is free, held by a running job, or its file cannot be opened. Throws only what the
  /// listener's stop throws.
  static bool awaitRecovery(const std::filesystem::path& journalFolder, const std::string& jobId,
                            const std::filesystem::path& writing);

  /// Removes from the folder every "*.lock" file nobody holds: those of jobs that died after their
  /// journal went. One held (in any process) stays; one a starting job has just opened goes from
  /// under it before it locks, and tryAcquire then makes its lock anew. Never fails.
  static void removeDead(const std::filesystem::path& journalFolder);

  /// The ids of the jobs whose locks this process holds now, in the order taken.
  static std::vector<std::string> heldHere();

  JobLock(JobLock&& other) noexcept;
  JobLock& operator=(JobLock&& other) noexcept;
  JobLock(const JobLock&) = delete;
  JobLock& operator=(const JobLock&) = delete;
  /// Removes the lock file while still holding the lock, then releases it.
  ~JobLock();

 private:
  JobLock(int fd, std::filesystem::path path, std::string jobId);
  void release() noexcept;

  int fd_ = -1;
  std::filesystem::path path_;
  std::string jobId_;
};

}  // namespace vessik
