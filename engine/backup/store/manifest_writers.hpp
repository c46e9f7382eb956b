#pragma once
// The two ways a manifest file is written: a new file renamed over it, or extended in place.
// Either is synced before it counts; one not committed leaves the old file reading as before.
// Used by the appends under the folder's lock. Internal to the store.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/backup/store/manifest_cache.hpp"
#include "engine/core/unique_fd.hpp"

namespace vessik::manifest_detail {

/// Throws the filesystem_error of a failed step (what) on path.
[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int error);

/// What manifest writers that died before their rename left in the folder goes.
void removeDeadTemporaries(const std::filesystem::path& folder);

/// The megabyte a writer's bytes gather in before they are written: taken from the room kept
/// between writes, and given back to it.
class WriteBuffer {
 public:
  WriteBuffer(const WriteBuffer&) = delete;
  WriteBuffer& operator=(const WriteBuffer&) = delete;

  /// The buffer the bytes to write go into; written out once it holds a megabyte.
  std::string& text() { return buffer_; }

 protected:
  WriteBuffer();
  ~WriteBuffer();
  bool full() const { return buffer_.size() >= bufferBytes; }

  std::string buffer_;

 private:
  static constexpr std::size_t bufferBytes = 1 << 20;
};

/// A new file written beside target and put in its place whole: written, synced, renamed over the
/// target, the folder (open as folderFd) synced. Removed again when it is not committed.
class FileBeside : public WriteBuffer {
 public:
  FileBeside(const std::filesystem::path& target, int folderFd);
  ~FileBeside();

  void flushIfFull() {
    if (full()) flush();
  }

  /// Writes what is buffered, syncs, and renames the file over the target. The stamp of the file
  /// written.
  manifest_cache::FileStamp commit();

 private:
  void flush();
  void writeAll(std::string_view bytes);

  std::filesystem::path target_;
  std::filesystem::path folder_;
  std::filesystem::path temp_;
  int folderFd_;
  int fd_ = -1;
  int lock_ = -1;  // the temporary file is this writer's until it is renamed or removed
  bool committed_ = false;
};

/// The manifest extended where it stands: its bytes kept up to where its last entry ends, the new
/// entries and the writer's end written over what followed, then synced. Until it is committed, a
/// failure puts back what followed (the old end), so that the file reads as before; a process that
/// dies meanwhile leaves a torn end, which readers pass over and the next write cuts.
class FileInPlace : public WriteBuffer {
 public:
  FileInPlace(UniqueFd fd, off_t keep, off_t size, const std::filesystem::path& target);
  ~FileInPlace();

  void flushIfFull() {
    if (full()) flush();
  }

  /// Writes what is buffered, cuts what is left of a longer torn end, and syncs: the file's stamp.
  manifest_cache::FileStamp commit();

 private:
  void flush();
  bool writeAt(std::string_view bytes, off_t at);

  UniqueFd fd_;
  std::filesystem::path target_;
  off_t keep_;
  off_t size_;
  off_t at_;
  std::string old_;  // what followed the entries
  bool written_ = false;
  bool committed_ = false;
};

}  // namespace vessik::manifest_detail
