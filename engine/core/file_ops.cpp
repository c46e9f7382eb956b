#include "engine/core/file_ops.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vessik {

namespace {
FileOps realOps;
std::atomic<FileOps*> current{&realOps};
}  // namespace

int FileOps::fullSync(int fd) { return ::fsync(fd); }

int FileOps::syncFileSystem(int fd) { return ::syncfs(fd); }

int FileOps::dropCache(int fd) { return ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED); }

bool FileOps::exists(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

FileOps& fileOps() { return *current.load(std::memory_order_acquire); }

ScopedFileOps::ScopedFileOps(FileOps& ops) : previous_(current.exchange(&ops)) {}
ScopedFileOps::~ScopedFileOps() { current.store(previous_); }

int CountingFileOps::fullSync(int fd) {
  ++syncs;
  return FileOps::fullSync(fd);
}

int CountingFileOps::syncFileSystem(int fd) {
  ++fileSystemSyncs;
  return FileOps::syncFileSystem(fd);
}

int CountingFileOps::dropCache(int fd) {
  ++cacheDrops;
  return FileOps::dropCache(fd);
}

bool CountingFileOps::exists(const std::filesystem::path& path) {
  ++existenceTests;
  return FileOps::exists(path);
}

}  // namespace vessik
