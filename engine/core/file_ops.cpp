#include "engine/core/file_ops.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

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

std::vector<std::string> FileOps::namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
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

std::vector<std::string> CountingFileOps::namesIn(const std::filesystem::path& folder) {
  ++listings;
  return FileOps::namesIn(folder);
}

}  // namespace vessik
