// The journals of dead jobs, read at a job's start on the job's own thread: replay records in the
// copies' manifests the files they placed, collection gives preparation those files' entries, and
// recovery removes their partial files and shrinks or deletes their journals. A job waits here for
// another job's recovery of a journal naming an attached copy.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <set>
#include <unordered_set>
#include <utility>

#include "engine/backup/sources/same_volume.hpp"
#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/backup/store/file_hashing.hpp"
#include "engine/backup/store/file_identity.hpp"
#include "engine/backup/store/file_writing.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/backup/store/job_journal_detail.hpp"
#include "engine/backup/store/job_lock.hpp"
#include "engine/backup/store/manifest_cache.hpp"
#include "engine/core/anchored_folder.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/beneath.hpp"
#include "engine/core/json.hpp"
#include "engine/core/log.hpp"
#include "engine/core/mount_roots.hpp"
#include "engine/core/record_file.hpp"
#include "engine/core/resolved_path.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/core/text.hpp"
#include "engine/core/unique_fd.hpp"

namespace fs = std::filesystem;

namespace vessik {

using journal_detail::journalExtension;
using journal_detail::madeText;
using journal_detail::writeJournal;

namespace {

constexpr std::int64_t hashChunk = 1 << 20;  // a record's file is read in chunks this large

/// The names in the folder ending in ".json", in listing order; empty when it cannot be listed.
std::vector<std::string> journalNames(const fs::path& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name.size() > journalExtension.size() && endsWith(name, journalExtension)) {
      names.emplace_back(name);
    }
  }
  ::closedir(dir);
  return names;
}

/// The job lock of the journal named name, taken (as a recovery's): its job is dead. nullopt while
/// the job still holds it (running: its records are its own to write and its partial files are
/// being written), while another job's recovery holds it, and when it cannot be taken (logged).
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

/// The partial names the journals of live jobs list (every journal of the folder but the dead
/// ones whose locks recovery holds), read again where a journal was saved since. A live job lists
/// a name in a saved journal before it makes a file there, so a name no journal lists when looked
/// at after its file was is no live job's file.
class LiveListings {
 public:
  LiveListings(fs::path folder, std::unordered_set<std::string> dead)
      : folder_(std::move(folder)), dead_(std::move(dead)) {}

  bool lists(const std::string& partial) {
    std::map<std::string, Read> now;
    for (const std::string& name : journalNames(folder_)) {
      if (dead_.contains(name)) continue;
      struct stat st {};
      if (::stat((folder_ / name).c_str(), &st) != 0) continue;
      // A save is a rename: a journal saved since is another inode.
      auto known = read_.find(name);
      if (known != read_.end() && known->second.inode == st.st_ino &&
          known->second.size == st.st_size) {
        now.insert(read_.extract(known));
        continue;
      }
      Read read{st.st_ino, st.st_size, {}};
      if (std::optional<JobJournal> journal = readJournal(folder_ / name)) {
        read.partials.insert(journal->partials.begin(), journal->partials.end());
      }
      now.emplace(name, std::move(read));
    }
    read_ = std::move(now);
    for (const auto& [name, read] : read_) {
      if (read.partials.contains(partial)) return true;
    }
    return false;
  }

 private:
  struct Read {
    ino_t inode = 0;
    off_t size = 0;
    std::unordered_set<std::string> partials;
  };
  fs::path folder_;
  std::unordered_set<std::string> dead_;
  std::map<std::string, Read> read_;
};

/// A volume inspector that knows only whether a folder may be touched: no drive's identity, no
/// drive internal.
class FilterOnly : public VolumeInspector {
 public:
  explicit FilterOnly(const FolderFilter& filter) : filter_(filter) {}
  bool isMounted(const fs::path& folder) const override { return filter_(folder); }
  std::optional<std::string> deviceID(const fs::path&) const override { return std::nullopt; }
  std::optional<std::int64_t> freeBytes(const fs::path&) const override { return std::nullopt; }
  bool isInternal(const fs::path&) const override { return false; }
  std::optional<std::int64_t> totalBytes(const fs::path&) const override { return std::nullopt; }

 private:
  const FolderFilter& filter_;
};

/// A folder held open and found attached, in that order: what is done through the handle then
/// reaches the drive that was checked, even when it goes meanwhile. volume is the identity of the
/// file system held, as far as the inspector can tell.
struct HeldDrive {
  AnchoredFolder folder;
  std::optional<std::string> volume;
};

/// nullopt when the folder cannot be held, is not on an attached drive, or its path no longer
/// leads to what was held.
std::optional<HeldDrive> holdAttached(const fs::path& folder, const VolumeInspector& volumes) {
  std::optional<HeldDrive> held;
  try {
    held.emplace(HeldDrive{AnchoredFolder(folder), std::nullopt});
  } catch (const fs::filesystem_error&) {
    return std::nullopt;
  }
  if (!volumes.isMounted(folder) || !held->folder.stillThere()) return std::nullopt;
  // Asked of the handle: the file system held, whatever the path shows by now.
  held->volume = volumes.volumeUUID(held->folder.handlePath());
  return held;
}

/// folder below root (held), reached beneath it with no link followed; nullopt when it cannot be,
/// linked set when a link on the way is why (logged, place naming root).
std::optional<HeldDrive> heldBeneath(const HeldDrive& root, const fs::path& folder,
                                     std::string_view place, bool& linked) {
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

/// folder, which a journal names below copyRoot, held: copyRoot held and found attached, then
/// folder reached beneath it with no link followed. With no copy root known (a journal naming no
/// drive), folder is held only when no link lies anywhere on its path. A journal is a file on
/// disk: what it names must not lead recovery through a link to a folder elsewhere. nullopt
/// otherwise; linked is set when a link on the way is why (logged).
std::optional<HeldDrive> holdBelowCopy(const std::optional<std::string>& copyRoot,
                                       const fs::path& folder, const VolumeInspector& volumes,
                                       bool& linked) {
  if (!copyRoot) {
    std::optional<HeldDrive> held = holdAttached(folder, volumes);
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

/// How the drive a journal names for something compares with the drive found at its folder.
enum class Match {
  same,         // both known and equal: the drive it was written on
  other,        // both known and different: another drive stands at the folder
  unconfirmed,  // the journal names one, the drive found cannot be told
  unnamed,      // the journal names none (earlier versions, a drive without identity)
};

Match matchOf(const std::optional<std::string>& named, const std::optional<std::string>& found) {
  if (!named) return Match::unnamed;
  if (!found) return Match::unconfirmed;
  return sameVolume(*named, *found) ? Match::same : Match::other;
}

/// What stands at a record's path, read: its bytes (a regular file of the recorded size and hash),
/// another file (of another size or hash, or no regular file), nothing, or a file that could not
/// be looked at or read.
enum class Found { itsBytes, otherBytes, nothing, unreadable };

/// Read in full, also on the record's own drive: the job that saved the record may have died
/// before its move, and another job may have written other bytes of that size at the name since.
Found foundAt(const JournalPlaced& record, const fs::path& file) {
  struct stat st {};
  // A link at its name is not its file, wherever it leads.
  if (::lstat(file.c_str(), &st) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? Found::nothing : Found::unreadable;
  }
  if (!S_ISREG(st.st_mode) || st.st_size != record.size) return Found::otherBytes;
  try {
    return sha256OfFile(file, hashChunk) == record.sha256 ? Found::itsBytes : Found::otherBytes;
  } catch (const std::exception&) {
    return Found::unreadable;
  }
}

/// Whether existing, the nearest standing folder above something a journal names on a drive, may
/// be that drive's as far as the mounts tell: never a folder above a removable root, and a
/// removable root only while a drive is mounted right at it (that drive's own root, not the
/// folder a pulled drive's mount point was made in).
bool clearOfRemovableRoots(const fs::path& existing) {
  const MountRoots system = MountRoots::system();
  for (const fs::path& root : system.roots()) {
    if (!isSameOrBelow(root, existing)) continue;
    if (!isSameOrBelow(existing, root)) return false;
    const std::optional<fs::path> mount = system.mountPointHolding(existing);
    if (!mount || !isSameOrBelow(*mount, existing)) return false;
  }
  return true;
}

/// The nearest standing folder above the missing folder gone, held, when it is clear of the
/// removable roots (clearOfRemovableRoots) and attached; nullopt otherwise, and when gone is a
/// folder. Whether it is gone's drive is the caller's to tell (standsForItsDrive).
std::optional<HeldDrive> driveAbove(const fs::path& gone, const VolumeInspector& volumes) {
  if (isFolder(gone)) return std::nullopt;
  fs::path existing = gone;
  while (!isFolder(existing) && existing.has_relative_path()) existing = existing.parent_path();
  if (!clearOfRemovableRoots(existing)) return std::nullopt;
  return holdAttached(existing, volumes);
}

/// Whether drive, held above the missing folder gone (driveAbove), stands for the drive the
/// journal names there (match). The drive named by its identity is that drive, whatever the
/// system calls its disk: a disk it calls internal (a loop disk, a second disk) is mounted under a
/// removable root too. With no identity to go by, the computer's own disk never stands for a
/// removable drive's folder.
bool standsForItsDrive(const HeldDrive& drive, const fs::path& gone, Match match,
                       const VolumeInspector& volumes) {
  if (match == Match::same) return true;
  return volumes.isInternal(gone) || !volumes.isInternal(drive.folder.path());
}

/// The deepest of the job's copy roots that holds path; nullopt when none does.
std::optional<std::string> copyRootOf(const JobJournal& journal, const fs::path& path) {
  std::optional<std::string> found;
  for (const auto& [root, volume] : journal.drives) {
    if (isSameOrBelow(path, root) && (!found || root.size() > found->size())) found = root;
  }
  return found;
}

/// Whether a partial file an earlier job listed is gone from its drive (volume: the one the job
/// names for it, if any): deleted now through its folder held there, or never made there (its
/// folder is missing, the nearest one above it lying on that drive), or, when the job noted the
/// file it made there (made), another file stands at its name, left as it is. False, so that it
/// stays listed, while its drive is not attached or cannot be told from another, or the file could
/// not be deleted. copyFolderGone is set when the nearest standing folder lies above copyRoot.
bool partialGone(const fs::path& partial, const std::optional<std::string>& copyRoot,
                 const std::optional<std::string>& volume, const std::optional<std::string>& made,
                 const VolumeInspector& volumes, LiveListings& live, bool& copyFolderGone) {
  const fs::path folder = partial.parent_path();
  bool linked = false;
  std::optional<HeldDrive> held = isFolder(folder)
                                      ? holdBelowCopy(copyRoot, folder, volumes, linked)
                                      : driveAbove(folder, volumes);
  if (linked) return true;  // not on its drive: the name leaves the list, nothing is deleted
  if (!held) return false;
  const Match match = matchOf(volume, held->volume);
  if (match == Match::other || match == Match::unconfirmed) return false;
  if (held->folder.path() != folder) {
    if (!standsForItsDrive(*held, folder, match, volumes)) return false;
    if (copyRoot && !isSameOrBelow(held->folder.path(), *copyRoot)) copyFolderGone = true;
    return true;
  }
  const fs::path reached = held->folder.through(partial);
  const std::optional<FileIdentity> there = identityAt(reached);
  if (!there) return errno == ENOENT || errno == ENOTDIR;
  if (made && madeText(*there) != made) {
    // The job noted the file it made: another file at the name (another job's, made there since)
    // is not its to delete, and the name leaves the list.
    logf("left the partial file {} alone: it is not the file its job made", partial.string());
    return true;
  }
  // Looked for again now that the file was seen: a live job that made its own file at the name
  // since recovery began listed it first. Left, file and name, until that job is gone.
  if (live.lists(partial.string())) return false;
  // Still the file seen: only the removal of that one could have freed the name for another.
  if (identityAt(reached) != there) return false;
  if (::unlinkat(held->folder.fd(), partial.filename().c_str(), 0) == 0 || errno == ENOENT) {
    return true;
  }
  logf("could not remove the partial file {}: {}", partial.string(), std::strerror(errno));
  return false;
}

/// The records of one copy root that may leave a journal now: those its drive's manifest holds,
/// and those whose file is not on their drive with its recorded size (no manifest will ever take
/// them). None while the copy is not attached, nor a record whose file cannot be looked at, nor
/// one of another drive standing at the folder. When the copy folder itself is gone from the
/// drive its records name (deleted by its user), those records; copyFolderGone says so.
std::vector<bool> recordsTaken(const std::string& copyRoot,
                               const std::vector<const JournalPlaced*>& records,
                               const VolumeInspector& volumes, bool& copyFolderGone) {
  std::vector<bool> taken(records.size(), false);
  const fs::path root = copyRoot;
  std::optional<HeldDrive> held = holdAttached(root, volumes);
  if (!held) {
    std::optional<HeldDrive> drive = driveAbove(root, volumes);
    if (!drive) return taken;
    for (std::size_t i = 0; i < records.size(); ++i) {
      taken[i] = matchOf(records[i]->volume, drive->volume) == Match::same;
      copyFolderGone = copyFolderGone || taken[i];
    }
    return taken;
  }
  std::vector<Match> matches;
  std::unordered_set<std::string> wanted;
  for (const JournalPlaced* record : records) {
    matches.push_back(matchOf(record->volume, held->volume));
    if (matches.back() != Match::other) wanted.insert(record->entry().mergeKey());
  }
  std::unordered_set<std::string> recorded;
  if (wanted.empty()) return taken;
  if (std::optional<manifest_cache::Held> manifest =
          manifest_cache::held(root, held->folder.handlePath())) {
    std::string key;
    manifest->forEachKey([&](std::string_view path, std::string_view sha) {
      key.assign(path).append("|").append(sha);
      if (wanted.contains(key)) recorded.insert(key);
    });
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    const JournalPlaced& record = *records[i];
    const Match match = matches[i];
    if (match == Match::other) continue;
    std::optional<fs::path> file = joinInside(root, record.path);
    if (!file) {
      taken[i] = true;  // never recorded: its path leads outside its copy
      continue;
    }
    const fs::path reached = held->folder.through(*file);
    if (match == Match::unconfirmed) {
      // Not known to be its drive: only its own bytes found recorded end it.
      taken[i] = recorded.contains(record.entry().mergeKey()) &&
                 foundAt(record, reached) == Found::itsBytes;
      continue;
    }
    if (recorded.contains(record.entry().mergeKey())) {
      taken[i] = true;
      continue;
    }
    if (match == Match::same) {
      // On its own drive, other bytes at its path (another job's, written there once this job
      // died before its move) are never its file: no manifest will take it.
      const Found found = foundAt(record, reached);
      taken[i] = found == Found::nothing || found == Found::otherBytes;
      continue;
    }
    // Naming no drive, it cannot tell another drive at the folder from its own: it leaves, as it
    // did, only once no file of its size is there.
    struct stat st {};
    if (::stat(reached.c_str(), &st) != 0) {
      taken[i] = errno == ENOENT || errno == ENOTDIR;
    } else {
      taken[i] = !S_ISREG(st.st_mode) || st.st_size != record.size;
    }
  }
  return taken;
}

/// What replay takes from the journals: for each copy root, its drive as held and checked, and
/// its manifest with the records to add; the locks of the journals read, held until their records
/// are written.
struct Collected {
  struct Root {
    std::optional<HeldDrive> held;
    Manifest manifest;
    std::unordered_set<std::string> keys;
    bool loaded = false;
    bool added = false;
  };
  std::vector<JobLock> locks;
  std::map<std::string, Root> roots;
};

/// A journal another job is recovering: its name, and the manifest of a copy it names that is
/// attached now (what the recovery writes, as the wait for it tells).
struct Awaited {
  std::string name;
  fs::path manifest;
};

/// The journal named name as Awaited when another job's recovery holds its lock and it names a
/// copy attached now.
std::optional<Awaited> recoveredElsewhere(const fs::path& folder, const std::string& name,
                                          const VolumeInspector& volumes) {
  const std::string stem = name.substr(0, name.size() - journalExtension.size());
  if (!JobLock::heldByRecovery(folder, stem)) return std::nullopt;
  const std::optional<JobJournal> journal = readJournal(folder / name);
  if (!journal) return std::nullopt;
  std::vector<std::string> roots;
  for (const auto& [root, volume] : journal->drives) roots.push_back(root);
  for (const JournalPlaced& record : journal->placed) roots.push_back(record.copyRoot);
  for (const std::string& root : roots) {
    if (volumes.isMounted(root)) return Awaited{name, Manifest::fileURL(root)};
  }
  return std::nullopt;
}

/// collect's one reading of the journals; awaited, a journal another job is recovering, of which
/// this one must wait for the records (nothing is then collected).
Collected collectOnce(const fs::path& folder, const VolumeInspector& volumes,
                      std::optional<Awaited>& awaited);

Collected collect(const fs::path& folder, const VolumeInspector& volumes) {
  // A journal another job is recovering holds records this job must plan with: once that
  // recovery ends (its records in their manifests or still in the journal) the journals are read
  // again. No journal's lock is held during the wait, so two jobs never wait for each other.
  for (;;) {
    std::optional<Awaited> awaited;
    Collected collected = collectOnce(folder, volumes, awaited);
    if (!awaited) return collected;
    const std::string& name = awaited->name;
    JobLock::awaitRecovery(folder, name.substr(0, name.size() - journalExtension.size()),
                           awaited->manifest);
  }
}

Collected collectOnce(const fs::path& folder, const VolumeInspector& volumes,
                      std::optional<Awaited>& awaited) {
  Collected collected;
  for (const auto& name : journalNames(folder)) {
    std::optional<JobLock> lock = deadJobsLock(folder, name);
    if (!lock) {
      awaited = recoveredElsewhere(folder, name, volumes);
      if (!awaited) continue;
      return {};
    }
    auto journal = readJournal(folder / name);
    if (!journal) continue;
    collected.locks.push_back(std::move(*lock));
    for (const auto& record : journal->placed) {
      // Only into a copy its job wrote to, where it could tell: a record naming another folder
      // would have a manifest made there.
      if (!journal->drives.empty() && !journal->drives.contains(record.copyRoot)) {
        logf("skipped a placed file of journal {} in a folder its job did not write to: {}", name,
             record.copyRoot);
        continue;
      }
      auto found = collected.roots.find(record.copyRoot);
      if (found == collected.roots.end()) {
        found = collected.roots.emplace(record.copyRoot, Collected::Root{}).first;
        found->second.held = holdAttached(record.copyRoot, volumes);
      }
      Collected::Root& root = found->second;
      if (!root.held) continue;
      const Match match = matchOf(record.volume, root.held->volume);
      if (match == Match::other) continue;  // left for its own drive
      auto file = joinInside(record.copyRoot, record.path);
      if (!file) {
        logf("skipped a placed file of journal {} whose path leads outside its copy: {}", name,
             record.path);
        continue;
      }
      if (!root.loaded) {
        root.manifest = Manifest::load(root.held->folder.handlePath());
        for (const auto& entry : root.manifest.entries) root.keys.insert(entry.mergeKey());
        root.loaded = true;
      }
      ManifestEntry entry = record.entry();
      if (root.keys.contains(entry.mergeKey())) continue;
      // Its folder reached beneath the copy with no link followed: a file elsewhere is not its.
      bool linked = false;
      const std::optional<HeldDrive> folder =
          heldBeneath(*root.held, file->parent_path(), record.copyRoot, linked);
      if (!folder) continue;
      const fs::path reached = folder->folder.handlePath() / file->filename();
      if (foundAt(record, reached) != Found::itsBytes) continue;
      root.keys.insert(entry.mergeKey());
      root.manifest.entries.push_back(std::move(entry));
      root.added = true;
    }
  }
  return collected;
}

/// A partial path recovery may delete: absolute, no ".", ".." or empty components, and named as a
/// partial file. Journals are files on disk; what they name must not reach beyond that.
bool isDeletablePartial(const std::string& path) {
  if (!endsWith(path, JobJournal::partialSuffix)) return false;
  return path.size() > 1 && path.front() == '/' && isContainedRelativePath(path.substr(1));
}

/// Moves a listed partial file to its record's final name without replacing anything, both
/// reached through the folder held; errno is left set when it fails.
bool moveWithoutReplacing(const AnchoredFolder& held, const std::string& from,
                          const std::string& to) {
  if (::renameat2(held.fd(), from.c_str(), held.fd(), to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a link refuses a taken name as well.
  if (::linkat(held.fd(), from.c_str(), held.fd(), to.c_str(), 0) != 0) return false;
  ::unlinkat(held.fd(), from.c_str(), 0);
  return true;
}

/// Finishes the moves of the journal's job that a power cut undid: a listed partial file standing
/// whole on its job's drive whose bytes, read, are a record's of the same journal (same folder,
/// same size, the partial's own name first) is moved to that record's name when the name is free.
/// A name standing with those bytes already is left as it is: the record then names it, and the
/// partial goes with recovery. Each drive moved on is synced once, so that the names last before
/// a manifest lists them. Never fails.
void finishMoves(const std::string& name, const JobJournal& journal,
                 const VolumeInspector& volumes) {
  std::vector<bool> used(journal.placed.size(), false);
  // The records by the folder of their final names.
  std::map<fs::path, std::vector<std::size_t>> byFolder;
  std::vector<fs::path> finals(journal.placed.size());
  for (std::size_t i = 0; i < journal.placed.size(); ++i) {
    const JournalPlaced& record = journal.placed[i];
    if (std::optional<fs::path> file = joinInside(record.copyRoot, record.path)) {
      byFolder[file->parent_path()].push_back(i);
      finals[i] = file->filename();
    }
  }
  std::map<std::uint64_t, UniqueFd> movedOn;  // a folder handle per drive moved on, to sync it
  int placedAgain = 0;
  for (const std::string& partial : journal.partials) {
    if (!isDeletablePartial(partial)) continue;
    const fs::path listed = partial;
    const std::string partialName = listed.filename().string();
    const std::optional<std::string> root = copyRootOf(journal, listed);
    // The records whose final names lie beside the partial, the partial's own name first.
    auto beside = byFolder.find(listed.parent_path());
    if (beside == byFolder.end()) continue;
    std::vector<std::size_t> candidates;
    for (std::size_t i : beside->second) {
      if (used[i]) continue;
      const bool own = finals[i].string() + std::string(JobJournal::partialSuffix) == partialName;
      candidates.insert(own ? candidates.begin() : candidates.end(), i);
    }
    if (candidates.empty()) continue;
    bool linked = false;
    std::optional<HeldDrive> held = holdBelowCopy(root, listed.parent_path(), volumes, linked);
    if (!held) continue;
    const Match match = matchOf(root ? journal.volumeOf(*root) : std::nullopt, held->volume);
    if (match == Match::other || match == Match::unconfirmed) continue;
    struct stat st {};
    if (::fstatat(held->folder.fd(), partialName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode)) {
      continue;
    }
    std::optional<std::string> bytes;  // the partial's hash, read once
    for (std::size_t i : candidates) {
      const JournalPlaced& record = journal.placed[i];
      if (record.size != st.st_size) continue;
      if (!bytes) {
        try {
          bytes = sha256OfFile(held->folder.through(listed), hashChunk);
        } catch (const std::exception&) {
          break;
        }
      }
      if (*bytes != record.sha256) continue;
      const fs::path& final = finals[i];
      const fs::path reachedFinal = held->folder.handlePath() / final;
      struct stat there {};
      if (::fstatat(held->folder.fd(), final.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        // Its bytes standing there already are recorded once, by that name; other bytes keep it.
        if (!S_ISREG(there.st_mode) || there.st_size != record.size) continue;
        try {
          if (sha256OfFile(reachedFinal, hashChunk) != record.sha256) continue;
        } catch (const std::exception&) {
          continue;
        }
        used[i] = true;
        break;
      }
      if (!moveWithoutReplacing(held->folder, partialName, final.string())) {
        logf("could not place {} as {}: {}", partial, final.string(), std::strerror(errno));
        break;
      }
      ++placedAgain;
      used[i] = true;
      if (!movedOn.contains(held->folder.device())) {
        movedOn.emplace(held->folder.device(),
                        UniqueFd(::open(held->folder.handlePath().c_str(),
                                        O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
      }
      break;
    }
  }
  if (placedAgain > 0) {
    logf("placed {} files under the names job {} had moved them to, a move a power cut took back",
         placedAgain, journal.jobId);
  }
  std::vector<int> folders;
  for (const auto& [device, folder] : movedOn) {
    if (folder.get() >= 0) folders.push_back(folder.get());
  }
  if (folders.empty()) return;
  try {
    syncFileSystems(folders, "the files job " + journal.jobId + " placed");
  } catch (const std::exception& e) {
    logf("{} (journal {})", e.what(), name);
  }
}

}  // namespace

std::map<std::string, Manifest> JobJournal::collectPlaced(const fs::path& folder,
                                                          const VolumeInspector& volumes) {
  std::map<std::string, Manifest> result;
  for (auto& [root, collected] : collect(folder, volumes).roots) {
    if (collected.added) result.emplace(root, std::move(collected.manifest));
  }
  return result;
}

void JobJournal::replay(const fs::path& folder, const VolumeInspector& volumes) {
  // Moves a power cut undid are made again first, so that their records find their files.
  for (const auto& name : journalNames(folder)) {
    std::optional<JobLock> lock = deadJobsLock(folder, name);
    if (!lock) continue;
    std::optional<JobJournal> journal = readJournal(folder / name);
    if (journal && !journal->partials.empty() && !journal->placed.empty()) {
      finishMoves(name, *journal, volumes);
    }
  }
  Collected collected = collect(folder, volumes);
  for (auto& [root, found] : collected.roots) {
    if (!found.added) continue;
    // Written through the root as held when its files were checked: never into a mount point
    // folder its drive has left since, nor onto another drive put in its place.
    const AnchoredFolder& held = found.held->folder;
    if (!volumes.isMounted(root) || !held.stillThere()) {
      logf("left the files an earlier job placed on {} for later: its drive went", root);
      continue;
    }
    try {
      Manifest::appendEntries(found.manifest.entries, root, held.through(root));
    } catch (const std::exception& e) {
      logf("could not record the files an earlier job placed on {}: {}", root, e.what());
    }
  }
}

void JobJournal::recover(const fs::path& folder, const std::string& currentJobId,
                         const VolumeInspector& volumes) {
  const std::string ownName = currentJobId + std::string(journalExtension);
  // The dead jobs' journals, their locks held meanwhile, and every name a live job lists: a dead
  // job lists names before it makes them, and a live one may have made its own file at such a
  // name since (or may be about to find the dead job's file there and take another).
  std::vector<std::pair<std::string, JobLock>> dead;
  std::unordered_set<std::string> deadNames;
  for (const auto& name : journalNames(folder)) {
    std::optional<JobLock> lock = name == ownName ? std::nullopt : deadJobsLock(folder, name);
    if (!lock) continue;
    dead.emplace_back(name, std::move(*lock));
    deadNames.insert(name);
  }
  LiveListings live(folder, std::move(deadNames));
  for (const auto& [name, lock] : dead) {
    const fs::path file = folder / name;
    auto journal = readJournal(file);
    if (!journal) continue;

    std::set<std::string> foldersGone;  // copy folders deleted by their users
    std::vector<std::string> partials;
    for (const auto& partial : journal->partials) {
      if (!isDeletablePartial(partial)) {
        if (!endsWith(partial, partialSuffix)) continue;
        logf("dropped a partial file of journal {} that is not a plain absolute path: {}", name,
             partial);
        continue;
      }
      if (live.lists(partial)) {
        partials.push_back(partial);  // left to its job; what stands there then is told later
        continue;
      }
      const std::optional<std::string> root = copyRootOf(*journal, partial);
      if (!root && !journal->drives.empty()) {
        logf("dropped a partial file of journal {} that lies in none of its job's copies: {}", name,
             partial);
        continue;
      }
      bool folderGone = false;
      std::optional<std::string> made;
      if (auto noted = journal->made.find(partial); noted != journal->made.end()) {
        made = noted->second;
      }
      if (!partialGone(partial, root, root ? journal->volumeOf(*root) : std::nullopt, made, volumes,
                       live, folderGone)) {
        partials.push_back(partial);
      }
      if (folderGone) foldersGone.insert(*root);
    }
    // A record leaves only once a manifest holds it (a replay that could not write one leaves it
    // for the next job), or when its file is not there to be recorded.
    std::map<std::string, std::vector<const JournalPlaced*>> byRoot;
    for (const auto& record : journal->placed) byRoot[record.copyRoot].push_back(&record);
    std::set<const JournalPlaced*> taken;
    for (const auto& [root, records] : byRoot) {
      bool folderGone = false;
      const std::vector<bool> gone = recordsTaken(root, records, volumes, folderGone);
      for (std::size_t i = 0; i < records.size(); ++i) {
        if (gone[i]) taken.insert(records[i]);
      }
      if (folderGone) foldersGone.insert(root);
    }
    for (const std::string& root : foldersGone) {
      logf("the copy folder {} is no longer on its drive: closed what job {} left there", root,
           journal->jobId);
    }
    std::vector<JournalPlaced> placed;
    for (const auto& record : journal->placed) {
      if (!taken.contains(&record)) placed.push_back(record);
    }

    if (partials.empty() && placed.empty()) {
      ::unlink(file.c_str());
      continue;
    }
    // Rewritten under the name it was found by, whatever job id it holds.
    JobJournal shrunk{journal->jobId, std::move(partials), std::move(placed), true,
                      std::move(journal->drives)};
    shrunk.made = std::move(journal->made);
    shrunk.forgetUnlistedMade();
    writeJournal(shrunk, file);
  }
  // Lock files of jobs that died after their journal went (or before their first save), and the
  // temporaries of journal saves that died before their rename: a job that saves no journal of
  // its own would otherwise leave them for good.
  JobLock::removeDead(folder);
  removeStaleTemporaries(folder,
                         [](std::string_view name) { return endsWith(name, journalExtension); });
}

std::map<std::string, Manifest> JobJournal::collectPlaced(const fs::path& folder,
                                                          const FolderFilter& filter) {
  return collectPlaced(folder, FilterOnly(filter));
}

void JobJournal::replay(const fs::path& folder, const FolderFilter& filter) {
  replay(folder, FilterOnly(filter));
}

void JobJournal::recover(const fs::path& folder, const std::string& currentJobId,
                         const FolderFilter& filter) {
  recover(folder, currentJobId, FilterOnly(filter));
}

}  // namespace vessik
