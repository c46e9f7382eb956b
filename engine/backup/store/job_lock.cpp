#include "engine/backup/store/job_lock.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "engine/core/lock_wait.hpp"
#include "engine/core/log.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/core/text.hpp"
#include "engine/core/unique_fd.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

std::mutex heldLock;
std::vector<std::string> heldJobs;  // one entry per JobLock alive in this process

constexpr std::string_view recovering = " (recovering job ";

}  // namespace

JobLock::JobLock(int fd, fs::path path, std::string jobId)
    : fd_(fd), path_(std::move(path)), jobId_(std::move(jobId)) {
  std::lock_guard guard(heldLock);
  heldJobs.push_back(jobId_);
}

std::vector<std::string> JobLock::heldHere() {
  std::lock_guard guard(heldLock);
  return heldJobs;
}

void JobLock::removeDead(const fs::path& journalFolder) {
  DIR* dir = ::opendir(journalFolder.c_str());
  if (!dir) return;
  const int folder = ::dirfd(dir);
  while (dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() <= 5 || !endsWith(name, ".lock")) continue;
    const int fd = ::openat(folder, entry->d_name, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    // Removed only while locked here: a holder keeps it, and a job that opened it meanwhile finds
    // its name gone once it has locked it, and makes another.
    struct stat locked {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &locked) == 0 &&
        ::fstatat(folder, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
      ::unlinkat(folder, entry->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

fs::path JobLock::lockPath(const fs::path& journalFolder, const std::string& jobId) {
  return journalFolder / (jobId + ".lock");
}

std::optional<JobLock> JobLock::tryAcquire(const fs::path& journalFolder,
                                           const std::string& jobId) {
  if (jobId.empty() || safeComponent(jobId) != jobId) {
    throw std::invalid_argument("not a job id: " + jobId);
  }
  const fs::path path = lockPath(journalFolder, jobId);
  for (;;) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
      throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int error = errno;
      ::close(fd);
      if (error == EWOULDBLOCK) return std::nullopt;
      throw std::system_error(error, std::generic_category(), "cannot lock " + path.string());
    }
    // A holder removes the file before it lets go; a lock won on a removed file guards nothing,
    // so make sure the name still leads to the file locked.
    struct stat locked {};
    struct stat named {};
    if (::fstat(fd, &locked) == 0 && ::stat(path.c_str(), &named) == 0 &&
        locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
      return JobLock(fd, path, jobId);
    }
    ::close(fd);
  }
}

std::optional<JobLock> JobLock::tryAcquireToRecover(const fs::path& journalFolder,
                                                    const std::string& jobId) {
  std::optional<JobLock> lock = tryAcquire(journalFolder, jobId);
  if (lock) {
    const std::string note =
        "process " + std::to_string(::getpid()) + std::string(recovering) + jobId + ")";
    // Only a help for a job that finds it held: a failed write leaves that job passing it over.
    if (::ftruncate(lock->fd_, 0) == 0) (void)!::pwrite(lock->fd_, note.data(), note.size(), 0);
  }
  return lock;
}

namespace {

/// The job's lock file opened, when a recovery holds its lock now; what it says then in wait.
UniqueFd recoveryHolding(const fs::path& journalFolder, const std::string& jobId,
                         const fs::path& writing, LockWait& wait) {
  if (jobId.empty() || safeComponent(jobId) != jobId) return {};
  UniqueFd fd(
      ::open(JobLock::lockPath(journalFolder, jobId).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0) return {};
  wait = lockHolderOf(fd.get(), writing);
  if (wait.note.find(recovering) == std::string::npos) return {};
  // A shared lock conflicts with the holder's only: it is taken once the recovery lets go, even
  // after the file left its name (or when its holder died before removing it).
  if (::flock(fd.get(), LOCK_SH | LOCK_NB) == 0) return {};
  return fd;
}

}  // namespace

bool JobLock::heldByRecovery(const fs::path& journalFolder, const std::string& jobId) {
  LockWait wait;
  return recoveryHolding(journalFolder, jobId, {}, wait).get() >= 0;
}

bool JobLock::awaitRecovery(const fs::path& journalFolder, const std::string& jobId,
                            const fs::path& writing) {
  LockWait wait;
  const UniqueFd fd = recoveryHolding(journalFolder, jobId, writing, wait);
  if (fd.get() < 0) return false;
  LockWaitListener* listener = ListeningToLockWaits::current();
  logf("waiting for {} to finish writing {}", wait.note, writing.string());
  if (!listener) {
    while (::flock(fd.get(), LOCK_SH) != 0 && errno == EINTR) {
    }
    return true;
  }
  listener->lockWaitBegins(wait);
  try {
    LockWaitPauses pauses;
    while (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR)) {
      listener->pauseOrStop(pauses.next());
    }
  } catch (...) {
    listener->lockWaitEnds(wait);
    throw;
  }
  listener->lockWaitEnds(wait);
  return true;
}

JobLock::JobLock(JobLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      jobId_(std::move(other.jobId_)) {}

JobLock& JobLock::operator=(JobLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    jobId_ = std::move(other.jobId_);
  }
  return *this;
}

JobLock::~JobLock() { release(); }

void JobLock::release() noexcept {
  if (fd_ < 0) return;
  ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
  std::lock_guard guard(heldLock);
  auto held = std::find(heldJobs.begin(), heldJobs.end(), jobId_);
  if (held != heldJobs.end()) heldJobs.erase(held);
}

}  // namespace vessik
