// Replay of dead jobs' journals: the files they placed added to their copies' manifests.
// At a job's start, on its own thread. Moves a power cut undid are made again first; collection
// hands preparation the placed files' entries. A job waits here for another job's recovery of a
// journal naming an attached copy.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <map>
#include <unordered_set>
#include <utility>

#include "engine/backup/store/file_hashing.hpp"
#include "engine/backup/store/file_writing.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/backup/store/job_journal_detail.hpp"
#include "engine/backup/store/job_journal_reach.hpp"
#include "engine/backup/store/job_lock.hpp"
#include "engine/core/anchored_folder.hpp"
#include "engine/core/log.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/core/text.hpp"
#include "engine/core/unique_fd.hpp"

namespace fs = std::filesystem;

namespace vessik {

using journal_detail::copyRootOf;
using journal_detail::deadJobsLock;
using journal_detail::FilterOnly;
using journal_detail::Found;
using journal_detail::foundAt;
using journal_detail::hashChunk;
using journal_detail::heldBeneath;
using journal_detail::HeldDrive;
using journal_detail::holdAttached;
using journal_detail::holdBelowCopy;
using journal_detail::isDeletablePartial;
using journal_detail::journalExtension;
using journal_detail::journalNames;
using journal_detail::Match;
using journal_detail::matchOf;
using journal_detail::readJournal;

namespace {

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

std::map<std::string, Manifest> JobJournal::collectPlaced(const fs::path& folder,
                                                          const FolderFilter& filter) {
  return collectPlaced(folder, FilterOnly(filter));
}

void JobJournal::replay(const fs::path& folder, const FolderFilter& filter) {
  replay(folder, FilterOnly(filter));
}

}  // namespace vessik
