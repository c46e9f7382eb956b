/*
 * Opens a folder, records its device and inode, and translates paths between the user's spelling
 * and one that goes through the open descriptor. Both ways of opening end in identifyOrThrow,
 * which fills the identity and the handle path the other methods rely on. Translation compares
 * path text alone, while stillThere asks the file system again. The descriptor has a single owner:
 * a move hands it over, and it is closed on destruction or before a move assignment takes another.
 */
#include "engine/core/anchored_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "engine/core/beneath.hpp"

namespace vessik {

namespace fs = std::filesystem;

namespace {

struct Identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// fd with an empty path names fd's own file; otherwise path is looked up from the working folder.
bool identify(int fd, const char* path, Identity& out) {
  struct statx info {};
  const int flags = *path == '\0' ? AT_EMPTY_PATH : 0;
  if (::statx(fd, path, flags | AT_STATX_SYNC_AS_STAT, STATX_INO, &info) != 0) {
    return false;
  }
  // The major number fills the upper 32 bits and the minor the lower, so different pairs never
  // collide: 8 and 1 give 0x800000001.
  out.device = (std::uint64_t{info.stx_dev_major} << 32) | info.stx_dev_minor;
  out.inode = info.stx_ino;
  return true;
}

// rel when path is root or below it (component by component), else nothing.
bool relativeBelow(const fs::path& path, const fs::path& root, fs::path& rel) {
  if (root.empty()) return false;
  // Compares whole components, so /mnt/driveB is not below /mnt/drive. When root is used up,
  // pathAt stands at the first component below it.
  auto [rootEnd, pathAt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  // A trailing separator gives root an empty last element.
  if (rootEnd != root.end() && !(std::next(rootEnd) == root.end() && rootEnd->empty())) {
    return false;
  }
  rel.clear();
  for (; pathAt != path.end(); ++pathAt) {
    if (!pathAt->empty()) rel /= *pathAt;
  }
  return true;
}

}  // namespace

AnchoredFolder::AnchoredFolder(const fs::path& folder) : path_(folder) {
  fd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    throw fs::filesystem_error("cannot hold the folder", folder,
                               std::error_code(errno, std::generic_category()));
  }
  identifyOrThrow();
}

AnchoredFolder::AnchoredFolder(int fd, fs::path path) : path_(std::move(path)), fd_(fd) {
  identifyOrThrow();
}

AnchoredFolder AnchoredFolder::beneath(const AnchoredFolder& root, const fs::path& rel, bool make) {
  // Joining an empty rel would add a trailing separator to the path.
  const fs::path shown = rel.empty() ? root.path() : root.path() / rel;
  const int fd = make ? makeFoldersBeneath(root.fd(), rel.native())
                      : openBeneath(root.fd(), rel.native(), O_PATH | O_DIRECTORY);
  if (fd < 0) {
    // Copied at once, since the calls made while building either exception may change errno.
    const int error = errno;
    if (error == ELOOP) throw LinkOnTheWay(root.path(), linkOnTheWay(root.fd(), rel.native()));
    throw fs::filesystem_error("cannot hold the folder", shown,
                               std::error_code(error, std::generic_category()));
  }
  return AnchoredFolder(fd, shown);
}

void AnchoredFolder::identifyOrThrow() {
  Identity identity;
  if (!identify(fd_, "", identity)) {
    const int error = errno;
    // Both callers are constructors, and a constructor that throws gets no destructor call:
    // without this close the descriptor would leak.
    close();
    throw fs::filesystem_error("cannot read the folder's identity", path_,
                               std::error_code(error, std::generic_category()));
  }
  device_ = identity.device;
  inode_ = identity.inode;
  handlePath_ = fs::path("/proc/self/fd") / std::to_string(fd_);
}

AnchoredFolder::AnchoredFolder(AnchoredFolder&& other) noexcept
    : path_(std::move(other.path_)),
      handlePath_(std::move(other.handlePath_)),
      fd_(std::exchange(other.fd_, -1)),
      device_(other.device_),
      inode_(other.inode_) {
  other.handlePath_.clear();
}

AnchoredFolder& AnchoredFolder::operator=(AnchoredFolder&& other) noexcept {
  if (this != &other) {
    close();
    path_ = std::move(other.path_);
    handlePath_ = std::move(other.handlePath_);
    other.handlePath_.clear();
    fd_ = std::exchange(other.fd_, -1);
    device_ = other.device_;
    inode_ = other.inode_;
  }
  return *this;
}

AnchoredFolder::~AnchoredFolder() { close(); }

void AnchoredFolder::close() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

fs::path AnchoredFolder::handlePath() const { return handlePath_; }

fs::path AnchoredFolder::through(const fs::path& path) const {
  fs::path rel;
  if (!isOpen() || !relativeBelow(path, path_, rel)) return path;
  // With /mnt/d held as descriptor 7, /mnt/d/a.jpg becomes /proc/self/fd/7/a.jpg; shown turns it
  // back.
  return rel.empty() ? handlePath_ : handlePath_ / rel;
}

std::optional<fs::path> AnchoredFolder::inside(const fs::path& path) const {
  fs::path rel;
  if (!isOpen() || !relativeBelow(path, path_, rel)) return std::nullopt;
  return rel;
}

fs::path AnchoredFolder::shown(const fs::path& path) const {
  fs::path rel;
  if (!isOpen() || !relativeBelow(path, handlePath_, rel)) return path;
  return rel.empty() ? path_ : path_ / rel;
}

bool AnchoredFolder::stillThere() const {
  if (!isOpen()) return false;
  Identity now;
  // A link at the end of path_ is followed here, and a relative path_ is looked up from the
  // present working folder. A failed lookup counts as no longer there.
  if (!identify(AT_FDCWD, path_.c_str(), now)) return false;
  // The device and inode, not the mount: the same folder reached through another mount (mounted
  // again, or bound elsewhere since) still holds the files the run placed.
  return now.device == device_ && now.inode == inode_;
}

HandleAndRest handleAndRest(const char* path) {
  static constexpr std::string_view prefix = "/proc/self/fd/";
  const std::string_view text(path);
  if (!text.starts_with(prefix)) return {AT_FDCWD, path};
  std::size_t at = prefix.size();
  int handle = 0;
  // Nine digits at most keep handle within an int. A tenth digit then stands where the slash must
  // be, and the path goes back unchanged.
  for (; at < text.size() && at - prefix.size() < 9 && text[at] >= '0' && text[at] <= '9'; ++at) {
    handle = handle * 10 + (text[at] - '0');
  }
  // The handle alone may be a file's: it is left to the kernel.
  if (at == prefix.size() || at == text.size() || text[at] != '/') return {AT_FDCWD, path};
  while (at < text.size() && text[at] == '/') ++at;
  if (at == text.size()) return {AT_FDCWD, path};
  // The slashes were skipped because the *at calls ignore the handle for a rest that starts with
  // one. /proc/self/fd/12//a.jpg gives 12 and a.jpg.
  return {handle, path + at};
}

}  // namespace vessik
