/*
 * Decides what a journal's paths still lead to, before anything is recorded or deleted on their
 * account. Journals are listed, locked and read first; then a path's folder is opened as a held
 * handle, the identity of the file system behind that handle is compared with the one the journal
 * names, and a record's file is checked against its size and hash. Where the folder is gone, the
 * nearest standing one above it is held instead and must pass stricter tests. Doubt comes back as
 * an empty optional or its own enum value, apart from a definite no.
 */
#include "engine/backup/store/job_journal_reach.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <exception>

#include "engine/backup/sources/same_volume.hpp"
#include "engine/backup/store/file_hashing.hpp"
#include "engine/backup/store/job_journal_detail.hpp"
#include "engine/core/json.hpp"
#include "engine/core/log.hpp"
#include "engine/core/mount_roots.hpp"
#include "engine/core/record_file.hpp"
#include "engine/core/resolved_path.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/core/text.hpp"

namespace fs = std::filesystem;

namespace vessik::journal_detail {

namespace {

/// Whether existing, the nearest standing folder above something a journal names on a drive, may
/// be that drive's as far as the mounts tell: never a folder above a removable root, and a
/// removable root only while a drive is mounted right at it (that drive's own root, not the
/// folder a pulled drive's mount point was made in).
bool clearOfRemovableRoots(const fs::path& existing) {
  const MountRoots system = MountRoots::system();
  for (const fs::path& root : system.roots()) {
    // Only roots at or below existing matter. With a root /media/usb, existing /media is refused
    // as lying above it, /media/usb goes on to the mount check, and /media/usb/a skips this root.
    if (!isSameOrBelow(root, existing)) continue;
    if (!isSameOrBelow(existing, root)) return false;
    const std::optional<fs::path> mount = system.mountPointHolding(existing);
    // With nothing mounted at /media/usb, the mount holding it is a folder further up, such as /,
    // so the bare mount point is refused.
    if (!mount || !isSameOrBelow(*mount, existing)) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> journalNames(const fs::path& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    // Strictly longer, so that a file called just ".json", which would give an empty job id, is
    // passed over.
    if (name.size() > journalExtension.size() && endsWith(name, journalExtension)) {
      names.emplace_back(name);
    }
  }
  ::closedir(dir);
  return names;
}

// Expects a name that ends in journalExtension, as journalNames gives. An exception while locking
// counts like a lock not obtained: the journal is left alone.
std::optional<JobLock> deadJobsLock(const fs::path& folder, const std::string& name) {
  const std::string stem = name.substr(0, name.size() - journalExtension.size());
  try {
    return JobLock::tryAcquireToRecover(folder, stem);
  } catch (const std::exception& e) {
    logf("left the job journal {} alone: {}", name, e.what());
    return std::nullopt;
  }
}

std::optional<JobJournal> readJournal(const fs::path& file) {
  auto bytes = readRecordFile(file, JobJournal::largestFile);
  if (!bytes) return std::nullopt;
  try {
    return decodeJobJournal(*bytes);
  } catch (const json::DecodeError&) {
  } catch (const nlohmann::json::exception&) {
  }
  return std::nullopt;
}

bool isFolder(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<HeldDrive> holdAttached(const fs::path& folder, const VolumeInspector& volumes) {
  std::optional<HeldDrive> held;
  try {
    // The folder is opened before the mount is checked: asked the other way round, a drive could
    // go between the check and the opening, and the handle would be on whatever stood there then.
    held.emplace(HeldDrive{AnchoredFolder(folder), std::nullopt});
  } catch (const fs::filesystem_error&) {
    return std::nullopt;
  }
  if (!volumes.isMounted(folder) || !held->folder.stillThere()) return std::nullopt;
  // Asked of the handle: the file system held, whatever the path shows by now.
  held->volume = volumes.volumeUUID(held->folder.handlePath());
  return held;
}

std::optional<HeldDrive> heldBeneath(const HeldDrive& root, const fs::path& folder,
                                     std::string_view place, bool& linked) {
  // Empty when folder does not lie inside the held root. linked is only ever set to true, here and
  // in holdBelowCopy, so the caller must start it at false.
  const std::optional<fs::path> rel = root.folder.inside(folder);
  if (!rel) return std::nullopt;
  try {
    return HeldDrive{AnchoredFolder::beneath(root.folder, *rel, false), root.volume};
  } catch (const LinkOnTheWay& link) {
    logf("left {} alone: {}", folder.string(), linkRefusal(link.link(), place));
    linked = true;
  } catch (const fs::filesystem_error&) {
  }
  return std::nullopt;
}

std::optional<HeldDrive> holdBelowCopy(const std::optional<std::string>& copyRoot,
                                       const fs::path& folder, const VolumeInspector& volumes,
                                       bool& linked) {
  if (!copyRoot) {
    std::optional<HeldDrive> held = holdAttached(folder, volumes);
    // With no copy root to walk down from, a link is noticed by comparing the path the open handle
    // resolves to with the path asked for.
    if (held && resolvedPathOf(held->folder.fd()) != folder.lexically_normal().string()) {
      logf("left {} alone: a link lies on its path", folder.string());
      linked = true;
      return std::nullopt;
    }
    return held;
  }
  std::optional<HeldDrive> root = holdAttached(*copyRoot, volumes);
  if (!root || fs::path(*copyRoot) == folder) return root;
  return heldBeneath(*root, folder, *copyRoot, linked);
}

// A missing name in the journal is told first, so unnamed is the answer even when the drive found
// has no identity either.
Match matchOf(const std::optional<std::string>& named, const std::optional<std::string>& found) {
  if (!named) return Match::unnamed;
  if (!found) return Match::unconfirmed;
  return sameVolume(*named, *found) ? Match::same : Match::other;
}

Found foundAt(const JournalPlaced& record, const fs::path& file) {
  struct stat st {};
  // A link at its name is not its file, wherever it leads.
  if (::lstat(file.c_str(), &st) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? Found::nothing : Found::unreadable;
  }
  // The size is compared first, so a file of another length is never read through for its hash.
  if (!S_ISREG(st.st_mode) || st.st_size != record.size) return Found::otherBytes;
  try {
    return sha256OfFile(file, hashChunk) == record.sha256 ? Found::itsBytes : Found::otherBytes;
  } catch (const std::exception&) {
    return Found::unreadable;
  }
}

std::optional<HeldDrive> driveAbove(const fs::path& gone, const VolumeInspector& volumes) {
  // A folder that still stands gives nullopt, as this answers only for missing ones. For
  // /media/usb/a/b with a and b gone, the climb stops at /media/usb; it ends at / at the latest,
  // which has no relative part.
  if (isFolder(gone)) return std::nullopt;
  fs::path existing = gone;
  while (!isFolder(existing) && existing.has_relative_path()) existing = existing.parent_path();
  if (!clearOfRemovableRoots(existing)) return std::nullopt;
  return holdAttached(existing, volumes);
}

bool standsForItsDrive(const HeldDrive& drive, const fs::path& gone, Match match,
                       const VolumeInspector& volumes) {
  if (match == Match::same) return true;
  // Without a confirmed identity, the one case refused is a path off the internal disk whose
  // nearest standing folder is on it: the drive is then probably just detached, and its files are
  // not gone. Match::other gets this same test.
  return volumes.isInternal(gone) || !volumes.isInternal(drive.folder.path());
}

std::optional<std::string> copyRootOf(const JobJournal& journal, const fs::path& path) {
  std::optional<std::string> found;
  for (const auto& [root, volume] : journal.drives) {
    // The longest root wins where copies are nested: with /a and /a/b listed, /a/b/c belongs to
    // /a/b.
    if (isSameOrBelow(path, root) && (!found || root.size() > found->size())) found = root;
  }
  return found;
}

bool isDeletablePartial(const std::string& path) {
  if (!endsWith(path, JobJournal::partialSuffix)) return false;
  // The leading slash is cut off because the containment check takes relative paths; this way it
  // also vets an absolute one.
  return path.size() > 1 && path.front() == '/' && isContainedRelativePath(path.substr(1));
}

}  // namespace vessik::journal_detail
