#pragma once
// Finding dead jobs' journals and reaching what they name, for their replay and recovery.
// A journal is a file on disk: what it names is reached through a folder held open and found
// attached, no link followed. On the job's own thread at its start. Internal to the store.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/backup/store/job_lock.hpp"
#include "engine/core/anchored_folder.hpp"

namespace vessik::journal_detail {

inline constexpr std::int64_t hashChunk = 1 << 20;  // a record's file is read in chunks this large

/// A volume inspector that knows only whether a folder may be touched: no drive's identity, no
/// drive internal.
class FilterOnly : public VolumesWithoutFacts {
 public:
  explicit FilterOnly(const FolderFilter& filter) : filter_(filter) {}
  bool isMounted(const std::filesystem::path& folder) const override { return filter_(folder); }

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

/// How the drive a journal names for something compares with the drive found at its folder.
enum class Match {
  same,         // both known and equal: the drive it was written on
  other,        // both known and different: another drive stands at the folder
  unconfirmed,  // the journal names one, the drive found cannot be told
  unnamed,      // the journal names none (earlier versions, a drive without identity)
};

/// What stands at a record's path, read: its bytes (a regular file of the recorded size and hash),
/// another file (of another size or hash, or no regular file), nothing, or a file that could not
/// be looked at or read.
enum class Found { itsBytes, otherBytes, nothing, unreadable };

/// The names in the folder ending in ".json", in listing order; empty when it cannot be listed.
std::vector<std::string> journalNames(const std::filesystem::path& folder);

/// The job lock of the journal named name, taken (as a recovery's): its job is dead. nullopt while
/// the job still holds it (running: its records are its own to write and its partial files are
/// being written), while another job's recovery holds it, and when it cannot be taken (logged).
std::optional<JobLock> deadJobsLock(const std::filesystem::path& folder, const std::string& name);

/// The journal in file; nullopt when it cannot be read or is not a journal.
std::optional<JobJournal> readJournal(const std::filesystem::path& file);

/// Whether path leads to a folder (links followed).
bool isFolder(const std::filesystem::path& path);

/// nullopt when the folder cannot be held, is not on an attached drive, or its path no longer
/// leads to what was held.
std::optional<HeldDrive> holdAttached(const std::filesystem::path& folder,
                                      const VolumeInspector& volumes);

/// folder below root (held), reached beneath it with no link followed; nullopt when it cannot be,
/// linked set when a link on the way is why (logged, place naming root).
std::optional<HeldDrive> heldBeneath(const HeldDrive& root, const std::filesystem::path& folder,
                                     std::string_view place, bool& linked);

/// folder, which a journal names below copyRoot, held: copyRoot held and found attached, then
/// folder reached beneath it with no link followed. With no copy root known (a journal naming no
/// drive), folder is held only when no link lies anywhere on its path. A journal is a file on
/// disk: what it names must not lead recovery through a link to a folder elsewhere. nullopt
/// otherwise; linked is set when a link on the way is why (logged).
std::optional<HeldDrive> holdBelowCopy(const std::optional<std::string>& copyRoot,
                                       const std::filesystem::path& folder,
                                       const VolumeInspector& volumes, bool& linked);

Match matchOf(const std::optional<std::string>& named, const std::optional<std::string>& found);

/// Read in full, also on the record's own drive: the job that saved the record may have died
/// before its move, and another job may have written other bytes of that size at the name since.
Found foundAt(const JournalPlaced& record, const std::filesystem::path& file);

/// The nearest standing folder above the missing folder gone, held, when it is clear of the
/// removable roots (clearOfRemovableRoots) and attached; nullopt otherwise, and when gone is a
/// folder. Whether it is gone's drive is the caller's to tell (standsForItsDrive).
std::optional<HeldDrive> driveAbove(const std::filesystem::path& gone,
                                    const VolumeInspector& volumes);

/// Whether drive, held above the missing folder gone (driveAbove), stands for the drive the
/// journal names there (match). The drive named by its identity is that drive, whatever the
/// system calls its disk: a disk it calls internal (a loop disk, a second disk) is mounted under a
/// removable root too. With no identity to go by, the computer's own disk never stands for a
/// removable drive's folder.
bool standsForItsDrive(const HeldDrive& drive, const std::filesystem::path& gone, Match match,
                       const VolumeInspector& volumes);

/// The deepest of the job's copy roots that holds path; nullopt when none does.
std::optional<std::string> copyRootOf(const JobJournal& journal, const std::filesystem::path& path);

/// A partial path recovery may delete: absolute, no ".", ".." or empty components, and named as a
/// partial file. Journals are files on disk; what they name must not reach beyond that.
bool isDeletablePartial(const std::string& path);

}  // namespace vessik::journal_detail
