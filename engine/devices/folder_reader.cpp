/*
 * Reads folder entries and file attributes through POSIX calls, turning failure into an empty
 * list, false or nullopt. It keeps no state, so system() can share one reader.
 */
#include "engine/devices/folder_reader.hpp"

#include <dirent.h>
#include <sys/stat.h>

namespace vessik {

std::vector<std::string> FolderReader::list(const std::filesystem::path& folder) const {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  // readdir returns null at the end and on an error alike, so names read before an error are still
  // returned.
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(dir);
  return names;
}

bool FolderReader::isDirectory(const std::filesystem::path& path) const {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FolderReader::exists(const std::filesystem::path& path) const {
  struct stat st {};
  // lstat does not follow links, so a dangling link exists here while isDirectory denies it.
  return ::lstat(path.c_str(), &st) == 0;
}

std::optional<double> FolderReader::modificationTime(const std::filesystem::path& path) const {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
}

const FolderReader& FolderReader::system() {
  static const FolderReader reader;
  return reader;
}

}  // namespace vessik
