#pragma once
// The seam through which every sync, cache drop and name-taken test passes, so that tests can
// count or fail them.

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace vessik {

class FileOps {
 public:
  virtual ~FileOps() = default;
  /// Flushes a file's data and metadata to the medium. 0 on success, else -1 with errno set.
  virtual int fullSync(int fd);
  /// Writes out everything of the file system fd lives on (syncfs). 0 on success, else -1 with
  /// errno set.
  virtual int syncFileSystem(int fd);
  /// Whether syncFileSystem of fd's file system also has its drive write out its cache, so that
  /// no full sync need follow it: true of ext4 (the ext4 driver ends every such sync with its
  /// journal's commit, sent past the drive's cache, or with a flush of its own); false of any
  /// other, and when it cannot be told.
  virtual bool syncFileSystemReachesDrive(int fd);
  /// Drops the file's pages from the page cache so later reads come from the medium.
  /// 0 on success, else an errno value.
  virtual int dropCache(int fd);
  /// Whether anything (a file, a folder, a link, even a dangling one) is at path. A test that
  /// cannot be answered counts as finding nothing.
  virtual bool exists(const std::filesystem::path& path);
  /// The names of everything in the folder (no "." or ".."); empty when it cannot be read, as a
  /// test that cannot be answered finds nothing.
  virtual std::vector<std::string> namesIn(const std::filesystem::path& folder);
};

/// The implementation in force (the real one unless a test installed another).
FileOps& fileOps();

/// Installs ops for the life of this object (tests only; not for concurrent installs).
class ScopedFileOps {
 public:
  explicit ScopedFileOps(FileOps& ops);
  ~ScopedFileOps();
  ScopedFileOps(const ScopedFileOps&) = delete;
  ScopedFileOps& operator=(const ScopedFileOps&) = delete;

 private:
  FileOps* previous_;
};

/// Counts calls and forwards them to the real implementation.
class CountingFileOps : public FileOps {
 public:
  int fullSync(int fd) override;
  int syncFileSystem(int fd) override;
  int dropCache(int fd) override;
  bool exists(const std::filesystem::path& path) override;
  std::vector<std::string> namesIn(const std::filesystem::path& folder) override;
  std::atomic<int> syncs{0};
  std::atomic<int> fileSystemSyncs{0};
  std::atomic<int> cacheDrops{0};
  std::atomic<int> existenceTests{0};
  std::atomic<int> listings{0};
};

}  // namespace vessik
