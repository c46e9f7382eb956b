#include "engine/tidy/stored_paths.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <exception>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "engine/collections/shoot_collections.hpp"
#include "engine/core/log.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/core/unique_fd.hpp"

namespace vessik::Tidy {

namespace fs = std::filesystem;

namespace {

bool holdsFile(const fs::path& reached, const std::string& path, std::int64_t size) {
  return Manifest::stillOnDisk(reached, path, size) == Manifest::OnDisk::there;
}

/// Whether nothing at all lies at path below reached (a path that would leave it is not gone).
bool isGone(const fs::path& reached, const std::string& path) {
  const std::optional<fs::path> file = joinInside(reached, path);
  struct stat st {};
  return file && ::lstat(file->c_str(), &st) != 0 && errno == ENOENT;
}

/// Each path of the log's moves with the paths a move links it to (either way) and that move's
/// size.
using Links = std::unordered_map<std::string, std::vector<std::pair<std::string, std::int64_t>>>;

Links linksOf(const MoveLog& log) {
  Links linked;
  for (const MoveRun& run : log.runs) {
    for (const TidyMove& move : run.moves) {
      linked[move.from].emplace_back(move.to, move.size);
      linked[move.to].emplace_back(move.from, move.size);
    }
  }
  return linked;
}

/// Brings a collection's paths in line with the log's moves as followMoves does a manifest's
/// entries: a path with no file at it that the moves link to a path holding a file of the moved
/// size takes the nearest such path the collection does not list yet. Returns whether any changed.
bool followMovesOfPaths(std::vector<std::string>& paths, const Links& linked,
                        const fs::path& reached) {
  std::unordered_set<std::string> listed(paths.begin(), paths.end());
  bool changed = false;
  for (bool moved = true; moved;) {
    moved = false;
    for (std::string& path : paths) {
      if (!linked.contains(path) || !isGone(reached, path)) continue;
      std::unordered_set<std::string> seen{path};
      std::deque<std::string> next{path};
      std::optional<std::string> found;
      while (!next.empty() && !found) {
        const std::string at = std::move(next.front());
        next.pop_front();
        auto links = linked.find(at);
        if (links == linked.end()) continue;
        for (const auto& [other, size] : links->second) {
          if (!seen.insert(other).second) continue;
          next.push_back(other);
          if (!listed.contains(other) && holdsFile(reached, other, size)) {
            found = other;
            break;
          }
        }
      }
      if (!found) continue;
      listed.erase(path);
      listed.insert(*found);
      path = *found;
      moved = changed = true;
    }
  }
  return changed;
}

/// The collections of the collections file of root (as reached; shown is its path as the user
/// knows it): paths that are keys of map follow, then every path out of line with log's moves.
/// Missing or undecodable: nothing to follow, and nothing written. Throws what saving throws, a
/// file system's error with a sentence saying what could not be done.
void rewriteCollections(const fs::path& root, const fs::path& shown,
                        const std::map<std::string, std::string>& map,
                        const std::optional<fs::path>& notesFolder, const MoveLog& log) {
  const auto follow = [&](std::map<std::string, ShootCollections>& all) {
    const Links linked = linksOf(log);
    bool changed = false;
    for (auto& [key, value] : all) {
      for (auto& collection : value.collections) {
        FootageCollection next = remapCollection(collection, map);
        std::vector<std::string> paths = next.paths;
        if (followMovesOfPaths(paths, linked, root)) {
          next = FootageCollection(next.id, next.name, next.code, next.source, std::move(paths));
        }
        changed = changed || !(next == collection);
        collection = std::move(next);
      }
    }
    return changed;
  };
  try {
    ShootCollections::update(root, notesFolder, follow);
  } catch (const fs::filesystem_error& error) {
    // Named as the user knows it, not by the handle it was reached through.
    const fs::path file = ShootCollections::fileURL(root, notesFolder);
    const fs::path rel = file.lexically_relative(root);
    const fs::path named = !rel.empty() && *rel.begin() != ".." ? shown / rel : file;
    logf("tidy could not save the collections file {}: {}", named.string(), error.what());
    throw fs::filesystem_error("The collections file couldn't be saved with the files' new places",
                               named, error.code());
  }
}

/// A folder above the tidied one, on its drive, that keeps a manifest.
struct FolderAbove {
  UniqueFd fd;        // the folder held (O_PATH)
  fs::path named;     // its path as the user knows it; the handle's path when none leads to it
  std::string below;  // the tidied folder relative to it, "/" between components

  fs::path reached() const { return fs::path("/proc/self/fd") / std::to_string(fd.get()); }
};

struct FolderIdentity {
  std::uint64_t mount = 0;  // the mount's id; 0 when the kernel does not tell it
  dev_t device = 0;
  ino_t inode = 0;
};

std::optional<FolderIdentity> folderIdentityOf(int fd) {
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_MNT_ID, &sx) != 0) {
    return std::nullopt;
  }
  FolderIdentity out;
  if (sx.stx_mask & STATX_MNT_ID) out.mount = sx.stx_mnt_id;
  out.device = ::makedev(sx.stx_dev_major, sx.stx_dev_minor);
  out.inode = sx.stx_ino;
  return out;
}

bool isFolder(int at, const char* name, const FolderIdentity& folder) {
  struct stat st {};
  return ::fstatat(at, name, &st, 0) == 0 && st.st_dev == folder.device &&
         st.st_ino == folder.inode;
}

/// The name under which parent holds child: guess when it leads there, else the entry found with
/// child's inode.
std::optional<std::string> nameIn(int parent, const FolderIdentity& child,
                                  const std::string& guess) {
  if (!guess.empty() && guess != "." && guess != ".." && guess.find('/') == std::string::npos &&
      isFolder(parent, guess.c_str(), child)) {
    return guess;
  }
  const int listing = ::openat(parent, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return std::nullopt;
  DIR* folder = ::fdopendir(listing);
  if (!folder) {
    ::close(listing);
    return std::nullopt;
  }
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (entry->d_ino == child.inode && isFolder(parent, entry->d_name, child)) {
      found = std::string(name);
      break;
    }
  }
  ::closedir(folder);
  return found;
}

/// The folders above reached (the tidied folder, known to the user as shown) that keep a manifest,
/// nearest first. The walk goes through the held folders' parents and stops at the top of the
/// mount that holds reached: a drive's folders end at its mount point, and the folders above it
/// lie on the computer's own disk. A folder that cannot be opened or named ends it too.
std::vector<FolderAbove> foldersAbove(const fs::path& reached, const fs::path& shown) {
  std::vector<FolderAbove> out;
  UniqueFd child(::open(reached.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  std::optional<FolderIdentity> childIs =
      child.get() >= 0 ? folderIdentityOf(child.get()) : std::nullopt;
  if (!childIs) return out;
  std::error_code error;
  fs::path name = fs::absolute(shown, error).lexically_normal();
  if (!name.has_filename()) name = name.parent_path();
  std::string below;
  for (;;) {
    UniqueFd parent(::openat(child.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    const std::optional<FolderIdentity> parentIs =
        parent.get() >= 0 ? folderIdentityOf(parent.get()) : std::nullopt;
    if (!parentIs || parentIs->device != childIs->device || parentIs->mount != childIs->mount ||
        parentIs->inode == childIs->inode) {
      break;
    }
    const std::optional<std::string> component =
        nameIn(parent.get(), *childIs, name.filename().string());
    if (!component) break;
    below = below.empty() ? *component : *component + "/" + below;
    name = name.parent_path();
    struct stat st {};
    if (::fstatat(parent.get(), std::string(Manifest::fileName).c_str(), &st,
                  AT_SYMLINK_NOFOLLOW) == 0) {
      FolderAbove above;
      above.fd = UniqueFd(::openat(parent.get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (above.fd.get() < 0) break;
      const bool named = isFolder(AT_FDCWD, name.c_str(), *parentIs);
      above.named = named ? name : above.reached();
      above.below = below;
      out.push_back(std::move(above));
    }
    child = std::move(parent);
    childIs = parentIs;
  }
  return out;
}

std::string under(const std::string& folder, const std::string& path) {
  return folder + "/" + path;
}

/// log with every path of its moves taken to below folder.
MoveLog logBelow(const MoveLog& log, const std::string& folder) {
  MoveLog out = log;
  for (MoveRun& run : out.runs) {
    for (TidyMove& move : run.moves) {
      move.from = under(folder, move.from);
      move.to = under(folder, move.to);
    }
  }
  return out;
}

std::map<std::string, std::string> mapBelow(const std::map<std::string, std::string>& map,
                                            const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& [from, to] : map) out.emplace(under(folder, from), under(folder, to));
  return out;
}

/// The manifest of folder (read and written at reached) in line with map, then with log's moves.
void rewriteManifest(const fs::path& folder, const fs::path& reached,
                     const std::map<std::string, std::string>& map, const MoveLog& log) {
  Manifest::rewriteEntries(folder, reached, [&](std::vector<ManifestEntry>& entries) {
    bool changed = false;
    for (auto& entry : entries) {
      if (auto it = map.find(entry.path); it != map.end()) {
        entry.path = it->second;
        changed = true;
      }
    }
    return followMoves(entries, log, reached) || changed;
  });
}

}  // namespace

bool followMoves(std::vector<ManifestEntry>& entries, const MoveLog& log, const fs::path& reached) {
  std::unordered_map<std::string, std::vector<std::string>> linked;
  for (const MoveRun& run : log.runs) {
    for (const TidyMove& move : run.moves) {
      linked[move.from].push_back(move.to);
      linked[move.to].push_back(move.from);
    }
  }
  if (linked.empty()) return false;

  std::unordered_map<std::string, std::size_t> recordedAt;  // path -> index of its entry
  for (std::size_t i = 0; i < entries.size(); ++i) recordedAt.emplace(entries[i].path, i);
  std::vector<std::size_t> outOfLine;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ManifestEntry& entry = entries[i];
    if (linked.contains(entry.path) && !holdsFile(reached, entry.path, entry.size)) {
      outOfLine.push_back(i);
    }
  }
  std::vector<bool> dropped(entries.size(), false);

  // Whether entry i found its file: at the nearest linked path holding a file of its size that no
  // other entry records (or where an entry records the same bytes, which makes it a repeat).
  const auto follow = [&](std::size_t i) {
    ManifestEntry& entry = entries[i];
    std::unordered_set<std::string> seen{entry.path};
    std::deque<std::string> next{entry.path};
    while (!next.empty()) {
      const std::string at = std::move(next.front());
      next.pop_front();
      for (const std::string& other : linked[at]) {
        if (!seen.insert(other).second) continue;
        next.push_back(other);
        if (!holdsFile(reached, other, entry.size)) continue;
        auto recorded = recordedAt.find(other);
        if (recorded == recordedAt.end()) {
          if (auto own = recordedAt.find(entry.path); own != recordedAt.end() && own->second == i) {
            recordedAt.erase(own);
          }
          entry.path = other;
          recordedAt.emplace(other, i);
          return true;
        }
        if (entries[recorded->second].sha256 == entry.sha256) {
          if (auto own = recordedAt.find(entry.path); own != recordedAt.end() && own->second == i) {
            recordedAt.erase(own);
          }
          dropped[i] = true;
          return true;
        }
      }
    }
    return false;
  };
  // Again while any entry moved: an entry that left a path frees it for another one.
  bool changed = false;
  for (bool moved = true; moved && !outOfLine.empty();) {
    moved = false;
    std::erase_if(outOfLine, [&](std::size_t i) {
      if (!follow(i)) return false;
      moved = true;
      return true;
    });
    changed = changed || moved;
  }
  if (changed) {
    std::size_t i = 0;
    std::erase_if(entries, [&](const ManifestEntry&) { return dropped[i++]; });
  }
  return changed;
}

FootageCollection remapCollection(const FootageCollection& collection,
                                  const std::map<std::string, std::string>& map) {
  std::vector<std::string> paths = collection.paths;
  for (auto& path : paths) {
    if (auto it = map.find(path); it != map.end()) path = it->second;
  }
  return FootageCollection(collection.id, collection.name, collection.code, collection.source,
                           std::move(paths));
}

void rewritePaths(const fs::path& root, const std::map<std::string, std::string>& map,
                  const std::optional<fs::path>& notesFolder, const MoveLog& log,
                  const fs::path& reached) {
  const bool anyMoves = std::any_of(log.runs.begin(), log.runs.end(),
                                    [](const MoveRun& run) { return !run.moves.empty(); });
  if (map.empty() && !anyMoves) return;
  const fs::path at = reached.empty() ? root : reached;
  // Every record is tried, so that one that fails leaves the others in line; the first failure
  // is the job's, the others are logged.
  std::exception_ptr failed;
  const auto attempt = [&](const std::function<void()>& rewrite) {
    try {
      rewrite();
    } catch (const std::exception& error) {
      if (failed)
        logf("tidy could not bring a record of {} in line: {}", root.string(), error.what());
      if (!failed) failed = std::current_exception();
    }
  };
  attempt([&] { rewriteManifest(root, at, map, log); });
  // A backup's manifest lies at the top of its copy, often above the folder tidied (a drive's
  // "Incoming"): each manifest above on the same drive names the same files by longer paths.
  for (const FolderAbove& above : foldersAbove(at, root)) {
    attempt([&] {
      rewriteManifest(above.named, above.reached(), mapBelow(map, above.below),
                      logBelow(log, above.below));
    });
  }
  attempt([&] { rewriteCollections(at, root, map, notesFolder, log); });
  if (failed) std::rethrow_exception(failed);
}

}  // namespace vessik::Tidy
