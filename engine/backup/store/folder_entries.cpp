#include "engine/backup/store/folder_entries.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vessik {

namespace {

EntryType typeOfMode(mode_t mode) {
  if (S_ISDIR(mode)) return EntryType::folder;
  if (S_ISREG(mode)) return EntryType::regularFile;
  return EntryType::other;
}

}  // namespace

bool forEachEntry(const std::filesystem::path& folder, FolderLink link,
                  const std::function<bool(std::string_view, EntryType)>& visit) {
  int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (link == FolderLink::refuse ? O_NOFOLLOW : 0);
  int fd = ::open(folder.c_str(), flags);
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return false;
  }
  struct Closer {
    DIR* dir;
    ~Closer() { ::closedir(dir); }
  } closer{dir};
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    EntryType type = EntryType::other;
    switch (entry->d_type) {
      case DT_DIR:
        type = EntryType::folder;
        break;
      case DT_REG:
        type = EntryType::regularFile;
        break;
      case DT_UNKNOWN: {
        // Some file systems leave the type to a status read.
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
          type = typeOfMode(st.st_mode);
        }
        break;
      }
      default:
        break;
    }
    if (!visit(name, type)) break;
  }
  return true;
}

EntryType entryType(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return EntryType::other;
  return typeOfMode(st.st_mode);
}

bool itemExists(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

const std::set<std::string, std::less<>>& packageExtensions() {
  static const std::set<std::string, std::less<>> extensions{
      "photoslibrary", "photolibrary", "aplibrary", "migratedphotolibrary",
      "imovielibrary", "fcpbundle",    "fcpxml",    "lrdata",
      "lrlibrary",     "cosessiondb",  "app",       "bundle",
      "framework",     "logicx",       "band",      "rcproject",
      "tvlibrary",     "musiclibrary", "dvdmedia",  "theater"};
  return extensions;
}

}  // namespace vessik
