#include "engine/mirror/drive_walk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "engine/backup/store/file_identity.hpp"
#include "engine/core/log.hpp"
#include "engine/core/text.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

constexpr std::string_view notesFolder = "Vessik Notes";
constexpr std::string_view manifestName = "vessik-manifest.json";
// A tidy's move log speaks of its own drive's moves: carried to another drive it would undo there.
constexpr std::string_view moveLogName = "vessik-moves.json";
constexpr std::string_view partialSuffix = ".vessik-partial";

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

struct WalkEntry {
  std::string name;
  std::string order;  // NFC form: the sort key
  unsigned char type;
};

// Names of one folder, hidden ones included; nullopt when the folder cannot be read.
std::optional<std::vector<WalkEntry>> readEntries(const fs::path& folder) {
  DirHandle dir(::opendir(folder.c_str()));
  if (!dir) return std::nullopt;
  std::vector<WalkEntry> entries;
  for (;;) {
    errno = 0;
    dirent* d = ::readdir(dir.get());
    if (!d) {
      if (errno != 0) return std::nullopt;
      break;
    }
    std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back(WalkEntry{std::string(name), {}, d->d_type});
  }
  return entries;
}

// Shows a name that is not UTF-8 in a log line without writing its raw bytes.
std::string printable(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("\\x{:02x}", c);
    }
  }
  return out;
}

std::optional<std::string> realPath(const fs::path& path) {
  char buffer[PATH_MAX];
  if (!::realpath(path.c_str(), buffer)) return std::nullopt;
  return std::string(buffer);
}

bool inside(const std::string& path, const std::string& root) {
  if (root == "/") return true;
  return path == root || (startsWith(path, root) && path[root.size()] == '/');
}

bool isMountRoot(const fs::path& folder) {
  struct stat self {};
  struct stat above {};
  if (::stat(folder.c_str(), &self) != 0) return false;
  if (::stat((folder / "..").c_str(), &above) != 0) return false;
  return self.st_dev != above.st_dev || self.st_ino == above.st_ino;
}

std::size_t componentCount(const fs::path& path) {
  std::size_t count = 0;
  for (const auto& part : path) {
    if (!part.empty()) ++count;
  }
  return count;
}

// Sum of the sizes of everything below a folder, links counted as themselves and never entered.
std::int64_t bytesInside(int parentFd, const char* name) {
  int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  DirHandle dir(::fdopendir(fd));
  if (!dir) {
    ::close(fd);
    return 0;
  }
  std::int64_t total = 0;
  while (dirent* d = ::readdir(dir.get())) {
    std::string_view entry = d->d_name;
    if (entry == "." || entry == "..") continue;
    struct stat st {};
    if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      total += bytesInside(fd, d->d_name);
    } else {
      total += st.st_size;
    }
  }
  return total;
}

std::int64_t folderBytes(const fs::path& folder) { return bytesInside(AT_FDCWD, folder.c_str()); }

class Walker {
 public:
  Walker(std::vector<MirrorSkip>& skips, std::vector<MirrorFile>& files, std::string driveRoot)
      : skips_(skips), files_(files), driveRoot_(std::move(driveRoot)) {}

  void walk(const fs::path& folder, const std::string& relative) {
    struct stat self {};
    if (::stat(folder.c_str(), &self) != 0) return;
    const std::pair<dev_t, ino_t> id{self.st_dev, self.st_ino};
    // A folder already on the way down is a loop (a link or a bind mount back to a parent).
    if (std::find(ancestors_.begin(), ancestors_.end(), id) != ancestors_.end()) {
      logf("not entering {} again: it leads back to a folder above it", folder.string());
      return;
    }
    ancestors_.push_back(id);
    list(folder, relative);
    ancestors_.pop_back();
  }

 private:
  void list(const fs::path& folder, const std::string& relative) {
    auto entries = readEntries(folder);
    if (!entries) return;
    const bool atTop = relative.empty();
    std::vector<WalkEntry> kept;
    kept.reserve(entries->size());
    for (auto& entry : *entries) {
      if (startsWith(entry.name, ".")) continue;
      // Such a name cannot be stored in JSON, so neither a plan nor an index could hold it.
      if (!isValidUtf8(entry.name)) {
        logf("skipped {}: its name is not valid UTF-8", (folder / printable(entry.name)).string());
        continue;
      }
      entry.order = nfc(entry.name);
      kept.push_back(std::move(entry));
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const WalkEntry& a, const WalkEntry& b) { return a.order < b.order; });

    for (const auto& entry : kept) {
      const fs::path url = folder / entry.name;
      const std::string rel = atTop ? entry.name : relative + "/" + entry.name;
      bool isFolder = false;
      if (entry.type == DT_DIR) {
        isFolder = true;
      } else if (entry.type == DT_REG) {
        isFolder = false;
      } else {
        struct stat own {};
        if (::lstat(url.c_str(), &own) != 0) continue;
        if (S_ISLNK(own.st_mode) && !leadsInside(url)) continue;
        struct stat target {};
        if (::stat(url.c_str(), &target) != 0) continue;  // a broken link, or gone
        isFolder = S_ISDIR(target.st_mode);
      }

      if (isFolder) {
        if (atTop && entry.name == notesFolder) continue;
        if (isLeftAlone(url, entry.name) || (atTop && leftAloneFolders().count(entry.name))) {
          skips_.push_back(MirrorSkip{rel, folderBytes(url)});
          continue;
        }
        walk(url, rel);
        continue;
      }
      if (entry.name == manifestName || entry.name == moveLogName ||
          endsWith(entry.name, partialSuffix)) {
        continue;
      }
      const std::int64_t size = fileSize(url);
      if (size < 1) continue;
      files_.push_back(MirrorFile{rel, size, std::nullopt});
    }
  }

  // A link is followed only while its target stays on the walked drive: a link to elsewhere
  // would otherwise carry files from outside the drive onto the other one.
  bool leadsInside(const fs::path& link) {
    if (driveRoot_.empty()) return false;
    auto target = realPath(link);
    if (!target) return false;  // broken: passed over without a word
    if (inside(*target, driveRoot_)) return true;
    logf("skipped {}: the link leads outside the drive", link.string());
    return false;
  }

  std::vector<MirrorSkip>& skips_;
  std::vector<MirrorFile>& files_;
  std::string driveRoot_;
  std::vector<std::pair<dev_t, ino_t>> ancestors_;
};

// The drive's root: folder with as many trailing components removed as relative has.
fs::path driveRootOf(const fs::path& folder, const std::string& relative) {
  fs::path root = folder;
  if (relative.empty()) return root;
  for (std::size_t i = 0, n = componentCount(fs::path(relative)); i < n; ++i) {
    root = root.parent_path();
  }
  return root;
}

}  // namespace

void walkDrive(const fs::path& folder, const std::string& relative, std::vector<MirrorSkip>& skips,
               std::vector<MirrorFile>& files) {
  std::string root = realPath(driveRootOf(folder, relative)).value_or(std::string());
  Walker(skips, files, std::move(root)).walk(folder, relative);
}

bool isLeftAlone(const fs::path& folder, std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string extension = lowercased(name.substr(dot + 1));
    if (packageExtensions().count(extension)) return true;
  }
  if (leftAloneFolders().count(name)) {
    const fs::path parent = folder.parent_path();
    if (componentCount(parent) < 4 || isMountRoot(parent)) return true;
  }
  // No package flag on this platform: only the extensions above make a package.
  return false;
}

const std::set<std::string, std::less<>>& leftAloneFolders() {
  static const std::set<std::string, std::less<>> names{
      "$RECYCLE.BIN",     "System Volume Information",
      "Backups.backupdb", "Library",
      "System",           "Applications",
      "private",          "Users"};
  return names;
}

}  // namespace vessik
