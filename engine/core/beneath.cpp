#include "engine/core/beneath.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <utility>

namespace vessik {

namespace {

// Set once the kernel refused openat2 (ENOSYS on an old kernel, EPERM from a seccomp filter).
std::atomic<bool> openat2Refused{false};
std::atomic<bool> byPartsForTests{false};

// A handle closed when it goes, keeping the caller's errno.
class Handle {
 public:
  explicit Handle(int fd = -1) : fd_(fd) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) {
      const int saved = errno;
      ::close(fd_);
      errno = saved;
    }
    fd_ = fd;
  }

 private:
  int fd_;
};

// rel's parts one by one; false for a part that is "", "." or "..", or a rel that starts at "/".
class Parts {
 public:
  explicit Parts(std::string_view rel) : rel_(rel == "." ? std::string_view() : rel) {}
  bool valid() const {
    if (rel_.empty()) return true;
    std::size_t at = 0;
    while (true) {
      const std::size_t slash = rel_.find('/', at);
      const std::string_view part = rel_.substr(at, slash - at);
      if (part.empty() || part == "." || part == "..") return false;
      if (slash == std::string_view::npos) return true;
      at = slash + 1;
    }
  }
  bool empty() const { return rel_.empty(); }
  // The next part as a name for the *at calls (a NUL-ended copy), and whether it is the last.
  bool next(std::string& part) {
    const std::size_t slash = rel_.find('/', at_);
    part.assign(rel_.substr(at_, slash - at_));
    last_ = slash == std::string_view::npos;
    at_ = last_ ? rel_.size() : slash + 1;
    return last_;
  }
  // The parts read so far.
  std::string_view sofar() const {
    return rel_.substr(0, last_ ? rel_.size() : (at_ == 0 ? 0 : at_ - 1));
  }

 private:
  std::string_view rel_;
  std::size_t at_ = 0;
  bool last_ = false;
};

bool isLinkAt(int folder, const char* name) {
  struct stat info {};
  return ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// An O_PATH open with O_NOFOLLOW holds a link at the last name rather than refusing it.
int refuseHeldLink(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISLNK(info.st_mode)) {
    ::close(fd);
    errno = ELOOP;
    return -1;
  }
  return fd;
}

constexpr int folderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// One folder below folder, never through a link: ELOOP for a link, with missing folders made when
// make is set.
int stepInto(int folder, const char* name, bool make) {
  int fd = ::openat(folder, name, folderFlags);
  if (fd < 0 && errno == ENOENT && make) {
    if (::mkdirat(folder, name, 0755) != 0 && errno != EEXIST) return -1;
    fd = ::openat(folder, name, folderFlags);
  }
  if (fd < 0 && errno == ENOTDIR && isLinkAt(folder, name)) errno = ELOOP;
  return fd < 0 ? -1 : refuseHeldLink(fd);
}

int openByParts(int root, std::string_view rel, int flags, mode_t mode, bool make) {
  Parts parts(rel);
  if (parts.empty()) return ::openat(root, ".", flags | O_CLOEXEC, mode);
  Handle folder;
  std::string part;
  while (!parts.next(part)) {
    const int next = stepInto(folder.get() < 0 ? root : folder.get(), part.c_str(), make);
    if (next < 0) return -1;
    folder.reset(next);
  }
  const int at = folder.get() < 0 ? root : folder.get();
  if (make) return stepInto(at, part.c_str(), true);
  const int fd = ::openat(at, part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    // O_DIRECTORY on a link fails as "not a folder"; a link it is.
    if ((errno == ENOTDIR || errno == ELOOP) && isLinkAt(at, part.c_str())) errno = ELOOP;
    return -1;
  }
  return (flags & O_PATH) ? refuseHeldLink(fd) : fd;
}

int openWithKernel(int root, const char* rel, int flags, mode_t mode) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_NOFOLLOW | O_CLOEXEC);
  // O_TMPFILE holds O_DIRECTORY's bit: a mode with a plain folder's open is refused.
  how.mode = ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const long fd = ::syscall(SYS_openat2, root, rel, &how, sizeof how);
  return static_cast<int>(fd);
}

}  // namespace

int openBeneath(int root, std::string_view rel, int flags, mode_t mode) {
  if (!Parts(rel).valid()) {
    errno = EXDEV;
    return -1;
  }
  if (!openat2Refused.load(std::memory_order_relaxed) &&
      !byPartsForTests.load(std::memory_order_relaxed)) {
    const std::string text(rel.empty() ? std::string_view(".") : rel);
    const int fd = openWithKernel(root, text.c_str(), flags, mode);
    if (fd >= 0) return (flags & O_PATH) ? refuseHeldLink(fd) : fd;
    const int error = errno;
    if (error == ENOTDIR) {
      errno = linkOnTheWay(root, rel).empty() ? ENOTDIR : ELOOP;
      return -1;
    }
    // EAGAIN: a rename raced the lookup. ENOSYS, EPERM, E2BIG: the call itself may be refused; a
    // walk by parts that then succeeds says it was.
    if (error != ENOSYS && error != EPERM && error != E2BIG && error != EAGAIN) return -1;
    const int again = openByParts(root, rel, flags, mode, false);
    if (again >= 0 && error != EAGAIN) openat2Refused.store(true, std::memory_order_relaxed);
    return again;
  }
  return openByParts(root, rel, flags, mode, false);
}

int makeFoldersBeneath(int root, std::string_view rel) {
  const int fd = openBeneath(root, rel, O_PATH | O_DIRECTORY);
  if (fd >= 0 || errno != ENOENT) return fd;
  return openByParts(root, rel, O_PATH | O_DIRECTORY, 0, true);
}

std::string linkOnTheWay(int root, std::string_view rel) {
  Parts parts(rel);
  if (!parts.valid() || parts.empty()) return {};
  Handle folder;
  std::string part;
  while (true) {
    const bool last = parts.next(part);
    const int at = folder.get() < 0 ? root : folder.get();
    if (isLinkAt(at, part.c_str())) return std::string(parts.sofar());
    if (last) return {};
    const int next = ::openat(at, part.c_str(), folderFlags);
    if (next < 0) return {};
    folder.reset(next);
  }
}

std::string linkRefusal(const std::filesystem::path& link, std::string_view place) {
  return link.string() + " on " + std::string(place) +
         " is a link; Vessik writes only into real folders on a drive";
}

LinkOnTheWay::LinkOnTheWay(const std::filesystem::path& root, std::filesystem::path link)
    : std::filesystem::filesystem_error("a link where a real folder must be", root / link,
                                        std::error_code(ELOOP, std::generic_category())),
      link_(std::move(link)) {}

void walkBeneathByPartsForTests(bool byParts) {
  byPartsForTests.store(byParts, std::memory_order_relaxed);
}

}  // namespace vessik
