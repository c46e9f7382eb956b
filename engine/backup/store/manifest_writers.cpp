#include "engine/backup/store/manifest_writers.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "engine/backup/store/manifest.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/log.hpp"

namespace fs = std::filesystem;

namespace vessik::manifest_detail {

using manifest_cache::FileStamp;

namespace {

/// The text buffer of this thread's last write, for its next: a megabyte made anew for every
/// append was mapped, and its pages faulted in, again each time.
thread_local std::string keptRoom;

/// A buffer of at least bytes, empty.
std::string takeRoom(std::size_t bytes) {
  std::string room = std::move(keptRoom);
  room.clear();
  room.reserve(bytes);
  return room;
}

/// Keeps the buffer for this thread's next write, unless it grew past twice bytes.
void keepRoom(std::string& room, std::size_t bytes) {
  if (room.capacity() <= 2 * bytes) keptRoom = std::move(room);
}

}  // namespace

void removeDeadTemporaries(const fs::path& folder) {
  const std::string name(Manifest::fileName);
  removeStaleTemporaries(folder, [&name](std::string_view of) { return of == name; });
}

void fail(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

WriteBuffer::WriteBuffer() : buffer_(takeRoom(bufferBytes)) {}

WriteBuffer::~WriteBuffer() { keepRoom(buffer_, bufferBytes); }

FileBeside::FileBeside(const fs::path& target, int folderFd)
    : target_(target), folderFd_(folderFd) {
  folder_ = target.parent_path();
  if (folder_.empty()) folder_ = ".";
  // What writers that died before their rename left here goes before another is made.
  removeDeadTemporaries(folder_);
  TemporaryFile made = createTemporaryBeside(target);
  fd_ = made.fd;
  lock_ = made.lock;
  temp_ = std::move(made.path);
}

FileBeside::~FileBeside() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlink(temp_.c_str());
  ::close(lock_);
}

FileStamp FileBeside::commit() {
  flush();
  // Sync before rename: a crash must never leave a half-written manifest under the real name.
  if (fileOps().fullSync(fd_) != 0) fail("cannot sync", target_, errno);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) fail("cannot sync", target_, errno);
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) fail("cannot close", target_, errno);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) fail("cannot rename", target_, errno);
  committed_ = true;
  // The rename itself lives in the folder; sync it so the new name survives a power cut. Until
  // it is synced the new entries are not on the drive for sure: a failed sync fails the write,
  // so that the journal keeps its records. (EINVAL: a file system that cannot sync folders.)
  if (fileOps().fullSync(folderFd_) != 0 && errno != EINVAL) {
    fail("cannot sync the manifest's folder", target_, errno);
  }
  return FileStamp::of(st);
}

void FileBeside::flush() {
  writeAll(buffer_);
  buffer_.clear();
}

void FileBeside::writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("cannot write", target_, errno);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

FileInPlace::FileInPlace(UniqueFd fd, off_t keep, off_t size, const fs::path& target)
    : fd_(std::move(fd)), target_(target), keep_(keep), size_(size), at_(keep) {
  old_.resize(static_cast<std::size_t>(size - keep));
  std::size_t got = 0;
  while (got < old_.size()) {
    const ssize_t n =
        ::pread(fd_.get(), old_.data() + got, old_.size() - got, keep + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("cannot read the manifest", target_, n < 0 ? errno : EIO);
    got += static_cast<std::size_t>(n);
  }
}

FileInPlace::~FileInPlace() {
  if (committed_ || !written_) return;
  // What followed the entries goes back; a drive that went keeps the torn end for its next
  // writer to cut.
  if (writeAt(old_, keep_) && ::ftruncate(fd_.get(), size_) == 0) return;
  logf("could not put back the end of {} after a failed write", target_.string());
}

FileStamp FileInPlace::commit() {
  flush();
  if (at_ < size_ && ::ftruncate(fd_.get(), at_) != 0) fail("cannot write", target_, errno);
  // The caller's journal records vouch for the new entries until they are on the drive.
  if (fileOps().fullSync(fd_.get()) != 0) fail("cannot sync", target_, errno);
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) fail("cannot sync", target_, errno);
  committed_ = true;
  return FileStamp::of(st);
}

void FileInPlace::flush() {
  if (buffer_.empty()) return;
  written_ = true;
  if (!writeAt(buffer_, at_)) fail("cannot write", target_, errno);
  at_ += static_cast<off_t>(buffer_.size());
  buffer_.clear();
}

bool FileInPlace::writeAt(std::string_view bytes, off_t at) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd_.get(), bytes.data(), bytes.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    at += n;
  }
  return true;
}

}  // namespace vessik::manifest_detail
