#include "engine/tidy/tidy_file_ops.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

#include "engine/backup/camera/file_names.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/store/file_hashing.hpp"
#include "engine/backup/store/file_identity.hpp"
#include "engine/backup/store/file_writing.hpp"
#include "engine/backup/store/folder_entries.hpp"
#include "engine/core/anchored_folder.hpp"
#include "engine/core/beneath.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/core/text.hpp"
#include "engine/core/unique_fd.hpp"
#include "engine/tidy/tidy_error.hpp"
#include "engine/tidy/tidy_plan_records.hpp"

namespace vessik::Tidy {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t copyChunk = 8 << 20;
constexpr std::int64_t compareChunk = 1 << 20;
constexpr int copyAttempts = 3;

/// A version-4 UUID in upper case with hyphens.
std::string newUuid() {
  thread_local std::random_device device;
  std::uint32_t words[4] = {device(), device(), device(), device()};
  words[1] = (words[1] & 0xffff0fffu) | 0x00004000u;
  words[2] = (words[2] & 0x3fffffffu) | 0x80000000u;
  char text[37];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%04X%08X", words[0], words[1] >> 16,
                words[1] & 0xffffu, words[2] >> 16, words[2] & 0xffffu, words[3]);
  return text;
}

bool sameFile(const fs::path& a, const fs::path& b) {
  struct stat one {
  }, two{};
  if (::lstat(a.c_str(), &one) != 0 || ::lstat(b.c_str(), &two) != 0) return false;
  return one.st_dev == two.st_dev && one.st_ino == two.st_ino;
}

}  // namespace

bool isCameraCard(const fs::path& folder, const MountRoots& mounts) {
  return cameraCardHolding(folder, mounts).has_value();
}

std::optional<fs::path> cameraCardHolding(const fs::path& folder, const MountRoots& mounts) {
  std::error_code error;
  fs::path real = fs::weakly_canonical(folder, error);
  if (error) return std::nullopt;
  auto mountPoint = mounts.mountPointHolding(real);
  if (!mountPoint || *mountPoint == mountPoint->root_path()) return std::nullopt;
  if (!itemExists(*mountPoint / "DCIM")) return std::nullopt;
  return mountPoint;
}

namespace {

// Locks the partial this tidy made for as long as the copy lives: a later tidy takes a partial
// nobody holds for one a killed tidy left. An invalid handle when it cannot be locked.
UniqueFd holdOwnPartial(const fs::path& partial, const FileIdentity& own) {
  UniqueFd fd(::open(partial.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0 || identityOf(fd.get()) != own || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    return UniqueFd();
  }
  return fd;
}

}  // namespace

void removeDeadPartials(const fs::path& destination) {
  for (int name = 1; name <= partialAttempts; ++name) {
    const fs::path partial = partialPathFor(destination, name);
    UniqueFd fd(::open(partial.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // Writers take the names in turn: past the first free one there is seldom another.
    if (fd.get() < 0 && errno == ENOENT) break;
    if (fd.get() < 0) continue;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    // Only while the name still leads to the file just locked.
    if (identityAt(partial) == identityOf(fd.get())) ::unlink(partial.c_str());
  }
}

void makeFoldersBelow(const fs::path& root, std::string_view rel) {
  const UniqueFd at(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  const int made = at.get() < 0 ? -1 : makeFoldersBeneath(at.get(), rel);
  if (made < 0) {
    const int error = errno;
    if (error == ELOOP) throw LinkOnTheWay(root, linkOnTheWay(at.get(), rel));
    throw fs::filesystem_error("cannot make the folder", root / rel,
                               std::error_code(error, std::generic_category()));
  }
  ::close(made);
}

std::string copyVerified(const fs::path& source, const fs::path& destination,
                         const RunControl& control) {
  // Below a held root (its handle path) the folders are made beneath it, never through a link.
  const fs::path folder = destination.parent_path();  // at.rest points into it
  const HandleAndRest at = handleAndRest(folder.c_str());
  if (at.handle == AT_FDCWD) {
    fs::create_directories(folder);
  } else {
    makeFoldersBelow(fs::path("/proc/self/fd") / std::to_string(at.handle), at.rest);
  }
  if (control.stopped()) throw TidyError::stopped();
  // What a killed tidy left at this file's names goes first. Then a new partial file only: one
  // still at a name is another job's work in progress, left as it is while the next name is
  // tried. Only the file made here is written, deleted or moved.
  removeDeadPartials(destination);
  fs::path partial;
  FileIdentity own;
  for (int name = 1;; ++name) {
    partial = partialPathFor(destination, name);
    try {
      own = createNewFile(partial);
      break;
    } catch (const std::system_error& error) {
      if (error.code().value() != EEXIST || name == partialAttempts) throw;
    }
  }
  const UniqueFd held = holdOwnPartial(partial, own);
  auto stopAtChunk = [&](std::int64_t) {
    if (control.stopped()) throw TidyError::stopped();
  };
  std::string digest;
  try {
    for (int attempt = 1;; ++attempt) {
      if (control.stopped()) throw TidyError::stopped();
      Sha256 hash;
      copyAgainInChunks(source, partial, own, copyChunk, std::nullopt, &hash, stopAtChunk);
      digest = hexString(hash.finish());
      if (sha256OfFile(partial, copyChunk, &control) == digest) break;
      if (attempt == copyAttempts) {
        throw std::system_error(EIO, std::generic_category(),
                                "the copy did not match its source after 3 tries");
      }
    }
    if (identityAt(partial) != own) {
      throw std::system_error(ESTALE, std::generic_category(),
                              partial.string() + " is no longer the file this tidy wrote");
    }
    moveNoReplace(partial, destination);
  } catch (...) {
    removeOwnFile(partial, own);
    throw;
  }
  return digest;
}

std::optional<std::string> moveFile(const fs::path& root, std::string_view from,
                                    std::string_view to, std::int64_t size,
                                    std::string_view place) {
  // Paths may come from a move log people can edit: nothing outside the root is ever touched.
  auto source = joinInside(root, from);
  auto destination = joinInside(root, to);
  if (!source || !destination) return std::string("not inside the folder");
  // Nor reached through a link on the drive: each part of both paths is looked at beneath it.
  const UniqueFd at(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (at.get() < 0) {
    throw fs::filesystem_error("cannot hold the folder", root,
                               std::error_code(errno, std::generic_category()));
  }
  const std::string placeName = place.empty() ? root.filename().string() : std::string(place);
  for (const std::string_view path : {from, to}) {
    const std::string link = linkOnTheWay(at.get(), path);
    if (!link.empty()) return linkRefusal(link, placeName);
  }

  bool sourceThere = itemExists(*source);
  bool caseOnly = from != to && lowercased(from) == lowercased(to);
  if (!sourceThere) {
    if (itemExists(*destination)) return std::nullopt;
    return std::string("not there any more");
  }
  // A case-only rename on a volume that ignores case finds the source itself at its destination;
  // anything else there is another file, which is never replaced.
  if (itemExists(*destination) && !(caseOnly && sameFile(*source, *destination))) {
    return "a different file took the name " + std::string(lastPathComponent(to));
  }
  if (fileSize(*source) != size) return std::string("changed since the plan");

  try {
    makeFoldersBelow(root, fs::path(to).parent_path().native());
  } catch (const LinkOnTheWay& link) {
    return linkRefusal(link.link(), placeName);
  }
  if (caseOnly) {
    fs::path hop = source->parent_path() / (".vessik-hop-" + newUuid());
    moveNoReplace(*source, hop);
    try {
      moveNoReplace(hop, *destination);
    } catch (...) {
      // Never leave the user's file under a hidden working name.
      try {
        moveNoReplace(hop, *source);
      } catch (...) {
      }
      throw;
    }
  } else {
    moveNoReplace(*source, *destination);
  }
  if (fileSize(*destination) != size) return std::string("changed while moving");
  return std::nullopt;
}

bool removeIfEmpty(const fs::path& folder) {
  bool onlyClutter = true;
  bool hasClutter = false;
  bool listed = forEachEntry(folder, FolderLink::refuse, [&](std::string_view name, EntryType) {
    if (name == ".DS_Store") {
      hasClutter = true;
      return true;
    }
    onlyClutter = false;
    return false;
  });
  if (!listed || !onlyClutter) return false;
  if (hasClutter && ::unlink((folder / ".DS_Store").c_str()) != 0) return false;
  return ::rmdir(folder.c_str()) == 0;
}

bool deeperFirst(std::string_view a, std::string_view b) {
  auto depth = [](std::string_view path) {
    int count = 0;
    std::size_t start = 0;
    while (start <= path.size()) {
      std::size_t slash = path.find('/', start);
      if (slash == std::string_view::npos) slash = path.size();
      if (slash > start) ++count;
      start = slash + 1;
    }
    return count;
  };
  int da = depth(a), db = depth(b);
  if (da != db) return da > db;
  return plainLess(a, b);
}

std::vector<std::string> removeEmptyFolders(const fs::path& root,
                                            const std::vector<std::string>& paths,
                                            std::string_view scope) {
  std::set<std::string> candidates;
  for (const auto& path : paths) {
    std::string_view parent = parentPath(path);
    while (!parent.empty() && parent != scope) {
      candidates.emplace(parent);
      parent = parentPath(parent);
    }
  }
  std::vector<std::string> ordered(candidates.begin(), candidates.end());
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const std::string& a, const std::string& b) { return deeperFirst(a, b); });
  std::vector<std::string> removed;
  for (const auto& folder : ordered) {
    auto path = joinInside(root, folder);
    if (path && removeIfEmpty(*path)) removed.push_back(folder);
  }
  sortPlain(removed, [](const std::string& s) -> const std::string& { return s; });
  return removed;
}

bool sameContent(const fs::path& existing, const TidyFile& file, const fs::path& root) {
  fs::path own = root / file.rel;
  if (existing.lexically_normal() == own.lexically_normal()) return true;
  return sameContentDigest(existing, file, root).has_value();
}

std::optional<std::string> sameContentDigest(const fs::path& existing, const TidyFile& file,
                                             const fs::path& root) {
  try {
    std::string found = sha256OfFile(existing, compareChunk);
    std::string expected = file.sha256 ? *file.sha256 : sha256OfFile(root / file.rel, compareChunk);
    if (found == expected) return found;
  } catch (...) {
  }
  return std::nullopt;
}

std::set<std::string> foldersInScope(const std::set<std::string>& folders, std::string_view scope) {
  if (scope.empty()) return folders;
  std::set<std::string> out;
  std::string below = std::string(scope) + "/";
  for (const auto& folder : folders) {
    if (folder == scope || startsWith(folder, below)) out.insert(folder);
  }
  return out;
}

std::optional<fs::path> throughHeld(const AnchoredFolder& held,
                                    const std::optional<fs::path>& path) {
  if (!path) return std::nullopt;
  return held.through(*path);
}

void removeQuietly(const fs::path& path) {
  std::error_code error;
  fs::remove(path, error);
}

}  // namespace vessik::Tidy
