#include "engine/core/atomic_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/core/dates.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/lock_wait.hpp"
#include "engine/core/log.hpp"
#include "engine/core/unique_fd.hpp"
#include "engine/core/waiting_line.hpp"
#include "engine/core/writer_lock.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path) {
  throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

constexpr std::string_view temporaryMark = ".tmp-";
constexpr std::size_t temporaryLetters = 6;  // mkstemp's XXXXXX

[[noreturn]] void failToLock(const fs::path& file, int error) {
  throw fs::filesystem_error("cannot lock", file, std::error_code(error, std::generic_category()));
}

/// Unlocks and closes a lock file. Unlocked in so many words, not by the closing alone: a process
/// forked meanwhile (without exec) shares the open file, and with it the lock.
void letGoOf(int fd) {
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

/// Whom a wait is for, in a log line: the holder's note, else its process as the system tells.
std::string holderIn(const LockWait& wait) {
  if (!wait.note.empty()) return wait.note;
  if (!wait.pid) return "another writer";
  const std::string process = "process " + std::to_string(*wait.pid);
  return wait.program.empty() ? process : process + " (" + wait.program + ")";
}

}  // namespace

TemporaryFile createTemporaryBeside(const fs::path& target) {
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  for (;;) {
    std::string pattern =
        (folder / ("." + target.filename().string() + std::string(temporaryMark) + "XXXXXX"))
            .string();
    UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (fd.get() < 0) fail("cannot create temporary file", folder);
    // Locked for as long as its writer lives: a sweep takes only files whose writer died. A file
    // system without locks leaves it unlocked, and a sweep, which cannot lock it either, leaves it.
    ::flock(fd.get(), LOCK_EX);
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0 && st.st_nlink == 0) continue;  // swept before its lock
    UniqueFd lock(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
    if (lock.get() < 0) {
      const int error = errno;
      ::unlink(pattern.c_str());
      errno = error;
      fail("cannot create temporary file", pattern);
    }
    ::fchmod(fd.get(), 0644);
    return TemporaryFile{fd.release(), lock.release(), fs::path(std::move(pattern))};
  }
}

void removeStaleTemporaries(const fs::path& folder,
                            const std::function<bool(std::string_view name)>& whose) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int at = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    const std::size_t tail = temporaryMark.size() + temporaryLetters;
    if (name.size() <= 1 + tail || name.front() != '.') continue;
    if (name.substr(name.size() - tail, temporaryMark.size()) != temporaryMark) continue;
    if (!whose(name.substr(1, name.size() - 1 - tail))) continue;
    UniqueFd fd(::openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // Unlocked: its writer is gone (a live one holds the lock until its rename).
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    if (::unlinkat(at, entry->d_name, 0) == 0) {
      logf("removed {}, left by a write that never finished", (folder / entry->d_name).string());
    }
  }
  ::closedir(dir);
}

WriterLock::WriterLock(const fs::path& folder, const std::string& name)
    : WriterLock(folder, name, nullptr) {}

WriterLock::WriterLock(const fs::path& folder, const std::string& name, const Named& named)
    : WriterLock(folder, name, &named) {}

WriterLock::WriterLock(const fs::path& folder, const std::string& name, const Named* named)
    : ownsFolder_(true), name_(name) {
  const fs::path shown = named ? named->writing : folder / name;
  folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) failToLock(shown, errno);
  try {
    take(shown, named);
  } catch (...) {
    ::close(std::exchange(folder_, -1));
    throw;
  }
}

WriterLock::WriterLock(int folderFd, const std::string& name, const Named& named)
    : folder_(folderFd), name_(name) {
  take(named.writing, &named);
}

void WriterLock::take(const fs::path& shown, const Named* named) {
  LockWaitListener* listener = ListeningToLockWaits::current();
  // Joined before the lock is first tried: a writer that comes later never takes it first.
  WaitingLine line(folder_, name_, listener);
  std::optional<LockWait> waiting;
  // Once per take, when the lock is found taken.
  const auto waits = [&] {
    if (waiting) return;
    waiting = lockHolderOf(fd_, shown);
    if (named) {
      logf("waiting for {} to finish {}", holderIn(*waiting),
           named->doing.empty() ? "writing " + named->writing.string() : named->doing);
    }
    if (listener) listener->lockWaitBegins(*waiting);
  };
  try {
    for (;;) {
      fd_ = ::openat(folder_, name_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
      if (fd_ < 0) failToLock(shown, errno);
      if (!line.first()) {
        waits();
        line.awaitFirst(listener);
      }
      int locked = ::flock(fd_, LOCK_EX | LOCK_NB);
      if (locked != 0 && (errno == EWOULDBLOCK || errno == EINTR)) {
        waits();
        locked = waitForHolder(listener);
      }
      if (locked != 0) {
        const int error = errno;
        // A file system that offers no locks: its writers were never coordinated.
        if (error == ENOLCK || error == EOPNOTSUPP || error == EINVAL) break;
        failToLock(shown, error);
      }
      // The holder before removed the file as it let go: only the file still at the name counts.
      if (stillAtName(folder_, name_, fd_)) {
        // Only a help for a waiter's log line: a failed write changes nothing else.
        if (named && ::ftruncate(fd_, 0) == 0) {
          (void)!::pwrite(fd_, named->holder.data(), named->holder.size(), 0);
        }
        break;
      }
      // Another holder let it go (removing it) since it was opened: each turn here is another
      // writer's finished write, so the loop ends.
      letGoOf(std::exchange(fd_, -1));
    }
  } catch (...) {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));  // not held: the file stays for its holder
    if (waiting && listener) listener->lockWaitEnds(*waiting);
    throw;
  }
  if (waiting && listener) listener->lockWaitEnds(*waiting);
}

int WriterLock::waitForHolder(LockWaitListener* listener) {
  int locked = -1;
  if (!listener) {
    do {
      locked = ::flock(fd_, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    return locked;
  }
  // Tried again after each pause rather than blocked in flock, which nothing but a signal ends:
  // the job's stop ends the wait within a pause.
  LockWaitPauses pauses;
  for (;;) {
    locked = ::flock(fd_, LOCK_EX | LOCK_NB);
    if (locked == 0 || (errno != EWOULDBLOCK && errno != EINTR)) return locked;
    listener->pauseOrStop(pauses.next());
  }
}

WriterLock::~WriterLock() {
  release();
  if (ownsFolder_ && folder_ >= 0) ::close(folder_);
}

void WriterLock::release() {
  if (fd_ < 0) return;
  // Removed while still held: whoever waits on it finds the name gone or another file there.
  ::unlinkat(folder_, name_.c_str(), 0);
  letGoOf(std::exchange(fd_, -1));
}

void WriterLock::removeDead(const fs::path& folder, const std::string& name) {
  const UniqueFd at(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (at.get() < 0) return;
  WaitingLine::removeDead(at.get(), name);
  const UniqueFd fd(::openat(at.get(), name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0) return;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && stillAtName(at.get(), name, fd.get())) {
    ::unlinkat(at.get(), name.c_str(), 0);
  }
}

void writeFileAtomically(const fs::path& target, std::string_view bytes) {
  writeFileAtomically(target, [bytes](const ByteSink& write) { write(bytes); });
}

void writeFileAtomically(const fs::path& target,
                         const std::function<void(const ByteSink&)>& produce) {
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  fs::create_directories(folder);

  TemporaryFile made = createTemporaryBeside(target);
  UniqueFd fd(made.fd);
  UniqueFd lock(made.lock);  // until the file has its name or is gone
  const fs::path& temp = made.path;
  auto cleanup = [&] { ::unlink(temp.c_str()); };

  const ByteSink write = [&](std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
      ssize_t n = ::write(fd.get(), p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        int saved = errno;
        cleanup();
        errno = saved;
        fail("cannot write", target);
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  };
  try {
    produce(write);
  } catch (...) {
    cleanup();
    throw;
  }
  // Sync before rename: a crash must never leave a half-written file under the real name.
  if (fileOps().fullSync(fd.get()) != 0) {
    int saved = errno;
    cleanup();
    errno = saved;
    fail("cannot sync", target);
  }
  if (::close(fd.release()) != 0) {
    int saved = errno;
    cleanup();
    errno = saved;
    fail("cannot close", target);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    int saved = errno;
    cleanup();
    errno = saved;
    fail("cannot rename", target);
  }
  // The rename itself lives in the folder; sync it so the new name survives a power cut. A write
  // whose name may not be on the disk has failed, though the new file stands there now: a caller
  // that moves on only once the file is safe must not. (EINVAL: a file system that cannot sync
  // folders.)
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0 || (fileOps().fullSync(dir.get()) != 0 && errno != EINVAL)) {
    fail("cannot sync the folder", target);
  }
}

std::optional<std::string> readWholeFile(const fs::path& path) {
  // O_NONBLOCK: a FIFO at the name must not hold the reader until a writer comes.
  int raw = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (raw < 0) return std::nullopt;
  UniqueFd fd(raw);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string out;
  if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

std::optional<fs::path> moveAsideUnreadable(const fs::path& path) {
  std::string stamp = formatDate(Date::now(), "yyyyMMdd-HHmmss");
  fs::path aside = path;
  aside += ".unreadable-" + stamp;
  // Never replace an earlier copy set aside in the same second.
  for (int n = 2; fs::exists(aside) && n < 1000; ++n) {
    aside = path;
    aside += ".unreadable-" + stamp + "-" + std::to_string(n);
  }
  std::error_code ec;
  fs::rename(path, aside, ec);
  if (ec) {
    logf("could not move the unreadable file {} aside: {}", path.string(), ec.message());
    return std::nullopt;
  }
  logf("moved the unreadable file {} aside to {}", path.string(), aside.filename().string());
  return aside;
}

}  // namespace vessik
