#include "engine/core/waiting_line.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/core/unique_fd.hpp"

namespace vessik {

namespace {

/// Record locks of the open file description: every open of the line's file is its own joiner,
/// whether in another process or another thread of this one.
int recordLock(int fd, int command, short type, off_t start, off_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;  // 0: to the end, however far
  while (::fcntl(fd, command, &lock) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

/// Whether another joiner holds a lock of type on the range that one of that type would meet.
bool lockedByAnother(int fd, short type, off_t start, off_t length) {
  struct flock probe {};
  probe.l_type = type;
  probe.l_whence = SEEK_SET;
  probe.l_start = start;
  probe.l_len = length;
  return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

constexpr off_t turnstile = 0;  // the byte joiners and the last leaver lock in turn

/// Lets go of every lock held through fd. Said, not left to the file's closing: a process forked
/// meanwhile (without exec) holds the same open file, and with it the locks.
void letGo(int fd) { recordLock(fd, F_OFD_SETLK, F_UNLCK, 0, 0); }

/// Removes the line's file, open as fd, when nobody is in it. Only while no one joins: a joiner
/// that opened it meanwhile finds it gone once it has the turnstile, and joins the line at the
/// name.
void removeWhenEmpty(int folder, const std::string& name, int fd) {
  if (recordLock(fd, F_OFD_SETLK, F_WRLCK, turnstile, 1) == 0 &&
      !lockedByAnother(fd, F_WRLCK, 1, 0) && stillAtName(folder, name, fd)) {
    ::unlinkat(folder, name.c_str(), 0);
  }
}

}  // namespace

bool stillAtName(int folderFd, const std::string& name, int fd) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && held.st_nlink > 0 &&
         ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

std::string WaitingLine::fileName(const std::string& lockName) { return lockName + ".line"; }

WaitingLine::WaitingLine(int folderFd, const std::string& name, LockWaitListener* listener)
    : folder_(folderFd), name_(fileName(name)) {
  for (;;) {
    UniqueFd fd(::openat(folder_, name_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (fd.get() < 0) return;
    int refused = recordLock(fd.get(), F_OFD_SETLK, F_WRLCK, turnstile, 1);
    if (refused == EAGAIN || refused == EACCES) {
      if (listener) {
        LockWaitPauses pauses;
        do {
          listener->pauseOrStop(pauses.next());
          refused = recordLock(fd.get(), F_OFD_SETLK, F_WRLCK, turnstile, 1);
        } while (refused == EAGAIN || refused == EACCES);
      } else {
        refused = recordLock(fd.get(), F_OFD_SETLKW, F_WRLCK, turnstile, 1);
      }
    }
    if (refused != 0) return;  // no record locks here: no order kept
    // The last to leave removed the file since it was opened: the line goes on at the name.
    if (!stillAtName(folder_, name_, fd.get())) {
      letGo(fd.get());
      continue;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
      letGo(fd.get());
      return;
    }
    // The file grows by a byte a joiner, so its size counts the places given since it was made,
    // and the next place is always behind every place taken.
    const off_t place = st.st_size + 1;
    if (::ftruncate(fd.get(), place) != 0 ||
        recordLock(fd.get(), F_OFD_SETLK, F_WRLCK, place, 1) != 0) {
      letGo(fd.get());
      return;
    }
    recordLock(fd.get(), F_OFD_SETLK, F_UNLCK, turnstile, 1);
    fd_ = fd.release();
    place_ = place;
    return;
  }
}

WaitingLine::~WaitingLine() { leave(); }

bool WaitingLine::first() const {
  if (fd_ < 0 || place_ <= 1) return true;
  // Read-locked: the blocked waiters' brief read locks are no places.
  return !lockedByAnother(fd_, F_RDLCK, 1, static_cast<off_t>(place_ - 1));
}

void WaitingLine::awaitFirst(LockWaitListener* listener) const {
  if (first()) return;
  if (listener) {
    LockWaitPauses pauses;
    while (!first()) listener->pauseOrStop(pauses.next());
    return;
  }
  // Granted once no place before this one is held; let go at once, since it only waited.
  const off_t before = static_cast<off_t>(place_ - 1);
  if (recordLock(fd_, F_OFD_SETLKW, F_RDLCK, 1, before) == 0) {
    recordLock(fd_, F_OFD_SETLK, F_UNLCK, 1, before);
  }
}

void WaitingLine::leave() {
  if (fd_ < 0) return;
  recordLock(fd_, F_OFD_SETLK, F_UNLCK, static_cast<off_t>(place_), 1);
  removeWhenEmpty(folder_, name_, fd_);
  letGo(fd_);
  ::close(fd_);
  fd_ = -1;
}

void WaitingLine::removeDead(int folderFd, const std::string& lockName) {
  const std::string name = fileName(lockName);
  const UniqueFd fd(::openat(folderFd, name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0) return;
  removeWhenEmpty(folderFd, name, fd.get());
  letGo(fd.get());
}

}  // namespace vessik
