#include "engine/backup/store/job_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "engine/core/safe_path.hpp"

namespace fs = std::filesystem;

namespace vessik {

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
      return JobLock(fd, path);
    }
    ::close(fd);
  }
}

JobLock::JobLock(JobLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

JobLock& JobLock::operator=(JobLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

JobLock::~JobLock() { release(); }

void JobLock::release() noexcept {
  if (fd_ < 0) return;
  ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
}

}  // namespace vessik
