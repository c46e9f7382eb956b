/*
 * Carries out syncs, cache drops and name tests with direct system calls, and holds one
 * process-wide atomic pointer to the implementation in force. fileOps reads that pointer,
 * ScopedFileOps swaps another in and puts the former back, and CountingFileOps adds to a counter
 * before it passes a call to the base class.
 */
#include "engine/core/file_ops.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <string_view>

namespace vessik {

namespace {
FileOps realOps;
std::atomic<FileOps*> current{&realOps};
}  // namespace

int FileOps::fullSync(int fd) { return ::fsync(fd); }

int FileOps::syncFileSystem(int fd) { return ::syncfs(fd); }

bool FileOps::syncFileSystemReachesDrive(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  // The driver, not the disk's format, decides: mountinfo names the one mounted on the device.
  const std::string device =
      " " + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev)) + " ";
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  while (std::getline(mounts, line)) {
    // The spaces around the numbers keep 8:1 from matching within 18:1 or 8:10.
    const std::size_t at = line.find(device);
    const std::size_t rest = line.find(" - ");
    if (at == std::string::npos || rest == std::string::npos || at > rest) continue;
    // The device is the third field: "id parent major:minor root ...".
    if (line.find(' ', line.find(' ') + 1) != at) continue;
    // The file system's type follows the separator; the space after ext4 makes the whole word
    // match.
    return std::string_view(line).substr(rest + 3).starts_with("ext4 ");
  }
  return false;
}

int FileOps::dropCache(int fd) { return ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED); }

bool FileOps::exists(const std::filesystem::path& path) {
  struct stat st {};
  // lstat does not follow a final link, so a dangling one still counts as taken.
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

// The object does not own ops, which must outlive it. Nested scopes must end in reverse order,
// since each puts back the pointer it found.
ScopedFileOps::ScopedFileOps(FileOps& ops) : previous_(current.exchange(&ops)) {}
ScopedFileOps::~ScopedFileOps() { current.store(previous_); }

int CountingFileOps::fullSync(int fd) {
  // Counted before the call, so a failed sync counts too.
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
