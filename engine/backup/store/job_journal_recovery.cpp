// Recovery of dead jobs' journals: partial files removed, journals shrunk or deleted.
// At a job's start, on its own thread. A partial file a live job lists, or one its job did not
// make, is left as it is.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>

#include "engine/backup/store/file_identity.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/backup/store/job_journal_detail.hpp"
#include "engine/backup/store/job_journal_reach.hpp"
#include "engine/backup/store/job_lock.hpp"
#include "engine/backup/store/manifest_cache.hpp"
#include "engine/core/anchored_folder.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/log.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/core/text.hpp"

namespace fs = std::filesystem;

namespace vessik {

using journal_detail::copyRootOf;
using journal_detail::deadJobsLock;
using journal_detail::driveAbove;
using journal_detail::FilterOnly;
using journal_detail::Found;
using journal_detail::foundAt;
using journal_detail::HeldDrive;
using journal_detail::holdAttached;
using journal_detail::holdBelowCopy;
using journal_detail::isDeletablePartial;
using journal_detail::isFolder;
using journal_detail::journalExtension;
using journal_detail::journalNames;
using journal_detail::madeText;
using journal_detail::Match;
using journal_detail::matchOf;
using journal_detail::readJournal;
using journal_detail::standsForItsDrive;
using journal_detail::writeJournal;

namespace {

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

}  // namespace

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

void JobJournal::recover(const fs::path& folder, const std::string& currentJobId,
                         const FolderFilter& filter) {
  recover(folder, currentJobId, FilterOnly(filter));
}

}  // namespace vessik
