/*
 * Keeps a short list of open folder handles, newest last, and makes and checks files through them.
 * open searches the list and calls reach on a miss; createIn builds on open, and createFile adds
 * one retry after making the folder. Folders are matched by their text, so two spellings of one
 * folder hold two handles. The list has no lock: calls on one object must not overlap.
 */
#include "engine/core/held_folders.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>

#include "engine/core/anchored_folder.hpp"
#include "engine/core/beneath.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

// More than a batch's folders are let go oldest first.
constexpr std::size_t mostHeld = 16;

std::uint64_t deviceOf(const struct statx& info) {
  return (std::uint64_t{info.stx_dev_major} << 32) | info.stx_dev_minor;
}

}  // namespace

// Both parts point into text, which must outlive them. "/a" gives "/" and "a", "/x/a" gives "/x"
// and "a", and a bare name gives the folder ".".
FolderAndName folderAndName(const std::string& text) {
  const std::size_t slash = text.rfind('/');
  if (slash == std::string::npos) return {".", text.c_str()};
  const std::string_view folder(text.data(), slash == 0 ? 1 : slash);
  return {folder, text.c_str() + slash + 1};
}

int HeldFolders::reach(std::string_view folder, bool make) const {
  const fs::path path(folder);
  const std::optional<fs::path> rel = root_ ? root_->inside(path) : std::nullopt;
  if (rel) {
    return make ? makeFoldersBeneath(root_->fd(), rel->native())
                : openBeneath(root_->fd(), rel->native(), O_PATH | O_DIRECTORY);
  }
  if (make) {
    std::error_code error;
    fs::create_directories(path, error);
    if (error) {
      // Callers read errno alone, so the library's error code is put there.
      errno = error.value();
      return -1;
    }
  }
  return ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// The handle stays the list's own: callers must not close it, and a later open, forget or clear
// may.
int HeldFolders::open(std::string_view folder) {
  for (auto held = held_.rbegin(); held != held_.rend(); ++held) {
    if (held->folder == folder) return held->fd;
  }
  const int fd = reach(folder, false);
  // Opened before the oldest is let go, so a failure leaves the list as it was.
  if (fd < 0) return -1;
  if (held_.size() >= mostHeld) {
    ::close(held_.front().fd);
    held_.erase(held_.begin());
  }
  held_.push_back(Held{std::string(folder), fd});
  return fd;
}

bool HeldFolders::stillAt(std::string_view folder) {
  const auto held = std::find_if(held_.begin(), held_.end(),
                                 [&](const Held& each) { return each.folder == folder; });
  if (held == held_.end()) return false;
  struct statx info {};
  // Inode 0 stands for not asked yet; the answer is then kept for later calls.
  if (held->inode == 0) {
    if (::statx(held->fd, "", AT_EMPTY_PATH, STATX_INO, &info) != 0) return false;
    held->device = deviceOf(info);
    held->inode = info.stx_ino;
  }
  if (::statx(AT_FDCWD, held->folder.c_str(), 0, STATX_INO, &info) != 0) return false;
  // Inode numbers are unique only within one file system, so the device is compared as well.
  return deviceOf(info) == held->device && info.stx_ino == held->inode;
}

void HeldFolders::forget(std::string_view folder) {
  std::erase_if(held_, [&](const Held& held) {
    if (held.folder != folder) return false;
    ::close(held.fd);
    return true;
  });
}

void HeldFolders::clear() {
  for (const Held& held : held_) ::close(held.fd);
  held_.clear();
}

int HeldFolders::createIn(std::string_view folder, const char* name, int flags) {
  const int at = open(folder);
  if (at < 0) return -1;
  return ::openat(at, name, flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

int HeldFolders::createFile(const std::string& file, int flags) {
  const auto [folder, name] = folderAndName(file);
  int handle = createIn(folder, name, flags);
  // A folder removed under its handle takes no new file (ENOENT), as a missing one. Something
  // other than a folder in the way is told as making the folder tells it.
  if (handle < 0 && (errno == ENOENT || errno == ENOTDIR)) {
    // The dead handle must go first, or createIn would find it in the list again. folder points
    // into file, not into the entry erased.
    forget(folder);
    // This handle only shows that the folder now exists; createIn opens and holds its own.
    const int made = reach(folder, true);
    if (made < 0) return -1;
    ::close(made);
    handle = createIn(folder, name, flags);
  }
  return handle;
}

}  // namespace vessik
