/*
 * Reads folders with readdir in two styles. forEachEntry hands one folder's entries to a callback
 * and does not follow links among them, while collectRelativePaths and countRegularFiles walk
 * whole trees through the recursive helpers collect and count. collect follows links and so
 * carries the identities of the folders above it to stop loops; count does not enter linked
 * folders and needs no such list.
 */
#include "engine/backup/store/folder_entries.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

EntryType typeOfMode(mode_t mode) {
  if (S_ISDIR(mode)) return EntryType::folder;
  if (S_ISREG(mode)) return EntryType::regularFile;
  return EntryType::other;
}

// Owns one open listing and closes it on destruction; copying is barred because two owners would
// close the same stream twice. Test it with operator bool before calling next. A name from next
// points into the stream's own entry, so use it before the following call.
class Dir {
 public:
  explicit Dir(const fs::path& folder) : dir_(::opendir(folder.c_str())) {}
  ~Dir() {
    if (dir_) ::closedir(dir_);
  }
  Dir(const Dir&) = delete;
  Dir& operator=(const Dir&) = delete;
  explicit operator bool() const { return dir_ != nullptr; }
  /// The next name other than "." and "..", or nullptr at the end (or on a read error).
  const char* next() {
    while (dirent* entry = ::readdir(dir_)) {
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
        type_ = entry->d_type;
        return name;
      }
    }
    return nullptr;
  }
  /// The kind of the last name next gave, as the listing tells it (DT_UNKNOWN where it does not).
  unsigned char type() const { return type_; }

 private:
  DIR* dir_;
  unsigned char type_ = DT_UNKNOWN;
};

// Inode numbers are unique only within one file system, so the device is part of the identity.
struct FolderId {
  dev_t device;
  ino_t inode;
  bool operator==(const FolderId&) const = default;
};

std::string joinRelative(const std::string& prefix, const char* name) {
  return prefix.empty() ? std::string(name) : prefix + "/" + name;
}

// Appends the files under folder to list. ancestors holds the folders from the top down to this
// one, itself included, and is back to that state on return.
void collect(const fs::path& folder, const std::string& prefix, std::vector<std::string>& list,
             std::vector<FolderId>& ancestors) {
  Dir dir(folder);
  if (!dir) return;
  while (const char* name = dir.next()) {
    if (name[0] == '.') continue;
    // A plain file, as the listing itself says: no look at it is needed to list it.
    if (dir.type() == DT_REG) {
      list.push_back(joinRelative(prefix, name));
      continue;
    }
    fs::path item = folder / name;
    struct stat st {};
    if (::stat(item.c_str(), &st) != 0) continue;  // gone, or a dangling link
    std::string rel = joinRelative(prefix, name);
    if (!S_ISDIR(st.st_mode)) {
      list.push_back(std::move(rel));
      continue;
    }
    FolderId id{st.st_dev, st.st_ino};
    // Looks only at the current path, not at every folder seen: two sibling links to one outside
    // folder are both listed, while a link inside a/b to a is skipped.
    if (std::find(ancestors.begin(), ancestors.end(), id) != ancestors.end()) {
      logf("not listing {} again: a link leads back to a folder above it", item.string());
      continue;
    }
    ancestors.push_back(id);
    collect(item, rel, list, ancestors);
    ancestors.pop_back();
  }
}

// lstat keeps a link apart from its target, so linked folders are not entered. A folder with a
// file, a link to a file, a link to a folder and a subfolder of two files gives 1 + 1 + 0 + 2 = 4.
int count(const fs::path& folder) {
  Dir dir(folder);
  if (!dir) return 0;
  int total = 0;
  while (const char* name = dir.next()) {
    fs::path item = folder / name;
    struct stat own {};
    if (::lstat(item.c_str(), &own) != 0) continue;
    if (S_ISDIR(own.st_mode)) {
      total += count(item);
      continue;
    }
    struct stat target {};
    if (S_ISLNK(own.st_mode)) {
      // A link counts as a file when what it leads to exists and is not a folder.
      if (::stat(item.c_str(), &target) != 0 || S_ISDIR(target.st_mode)) continue;
    }
    ++total;
  }
  return total;
}

}  // namespace

bool forEachEntry(const std::filesystem::path& folder, FolderLink link,
                  const std::function<bool(std::string_view, EntryType)>& visit) {
  // O_DIRECTORY makes opening a non-folder fail; O_NOFOLLOW concerns only the last part of the
  // path, so links higher up are still followed.
  int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (link == FolderLink::refuse ? O_NOFOLLOW : 0);
  int fd = ::open(folder.c_str(), flags);
  if (fd < 0) return false;
  // On success the stream takes over fd and closedir closes it; on failure fd is still ours to
  // close.
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return false;
  }
  // Closes the stream on each way out, also when visit throws.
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
        // Looks the name up in the open folder itself, so renaming that folder meanwhile does no
        // harm, and does not follow a link, which stays other.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
          type = typeOfMode(st.st_mode);
        }
        break;
      }
      default:
        break;
    }
    // Stopping early still returns true, since the folder was opened. The name passed is valid
    // only during the call.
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
  // Built once, on the first call. std::less<> allows lookup by string_view without making a
  // string; matching is exact, so callers lower-case the extension first.
  static const std::set<std::string, std::less<>> extensions{
      "photoslibrary", "photolibrary", "aplibrary", "migratedphotolibrary",
      "imovielibrary", "fcpbundle",    "fcpxml",    "lrdata",
      "lrlibrary",     "cosessiondb",  "app",       "bundle",
      "framework",     "logicx",       "band",      "rcproject",
      "tvlibrary",     "musiclibrary", "dvdmedia",  "theater"};
  return extensions;
}

void collectRelativePaths(const fs::path& folder, const std::string& prefix,
                          std::vector<std::string>& list) {
  std::vector<FolderId> ancestors;
  struct stat st {};
  // Puts the top folder on the path, so a link back to it is caught too. stat follows a link at
  // folder, giving the identity such a link would lead to.
  if (::stat(folder.c_str(), &st) == 0) ancestors.push_back(FolderId{st.st_dev, st.st_ino});
  collect(folder, prefix, list, ancestors);
}

int countRegularFiles(const fs::path& folder) { return count(folder); }

}  // namespace vessik
