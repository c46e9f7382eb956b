#pragma once
// The job journal: one small JSON file per copying job in the shared journal folder.
// It names the partial files the job made and the files it placed whose manifest entries may not
// be written yet, so that the next job can finish the records (replay) and clean up (recover).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backup/store/file_identity.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/dates.hpp"
#include "engine/core/json.hpp"

namespace vessik {

class VolumeInspector;

/// A hash of a partial file's name for finding it among a journal's many: of its length and its
/// end, where the names of one job's files differ (their folders are few), so that hashing every
/// name listed costs little however deep the folders. Equal names hash equal.
inline std::size_t partialNameHash(std::string_view name) {
  constexpr std::size_t end = 32;
  const std::string_view last = name.size() > end ? name.substr(name.size() - end) : name;
  return std::hash<std::string_view>{}(last) ^ (name.size() * 0x9E3779B97F4A7C15ULL);
}

/// Whether a folder may be touched now (the folder exists and its drive is attached). A journal
/// worked through a filter alone knows no drive's identity: every record is then checked by its
/// hash.
using FolderFilter = std::function<bool(const std::filesystem::path&)>;

/// A file a job moved to its final name whose manifest entry may not be written yet.
struct JournalPlaced {
  /// The copy's root folder, whose manifest is to receive the entry.
  std::string copyRoot;
  std::string sha256;
  /// Relative to copyRoot.
  std::string path;
  std::int64_t size = 0;
  Date captureDate;
  std::string camera;
  std::string runId;
  std::string originalName;
  std::optional<std::string> fingerprint;
  /// The identity of the file system the file was placed on (VolumeInspector::volumeUUID of the
  /// copy's held root); absent when it could not be told, and in journals of earlier versions.
  std::optional<std::string> volume;

  static JournalPlaced make(std::string copyRoot, const ManifestEntry& entry,
                            std::optional<std::string> volume = std::nullopt);
  /// make's record written over this one, whose texts' memory is reused (volume null for none):
  /// a running job makes one for every file it places.
  void assign(std::string_view copyRoot, const ManifestEntry& entry, const std::string* volume);
  ManifestEntry entry() const;

  bool operator==(const JournalPlaced&) const = default;
};

struct JobJournal {
  static constexpr std::string_view partialSuffix = ".vessik-partial";
  /// The largest journal read: a job's journal names a batch or two of partials and a few
  /// thousand placed files, some MiB. A larger one is unreadable, and left alone.
  static constexpr std::size_t largestFile = std::size_t{64} << 20;

  std::string jobId;
  /// Absolute paths of partial files made or about to be made: final path + ".vessik-partial".
  std::vector<std::string> partials;
  std::vector<JournalPlaced> placed;
  /// True once the job ended with partial files still listed, and in journals rewritten by
  /// recovery.
  bool finished = false;
  /// The identity of the drive each copy root the job writes to lies on (as held by the job): a
  /// listed partial below one of them is looked for on that drive only.
  std::map<std::string, std::string> drives;
  /// The identity of each listed partial file the job made, once known ("inode:generation", or
  /// "born:" and its birth time in nanoseconds where the file system keeps no generation):
  /// recovery deletes such a partial only while its name still leads to that file.
  std::map<std::string, std::string> made{};

  /// drives' identity of copyRoot; nullopt when the job knows none.
  std::optional<std::string> volumeOf(const std::string& copyRoot) const;

  /// Notes own as the file the job made at partial (a listed name): by its inode and generation,
  /// else by its birth time. Nothing is noted where the file system keeps neither: an inode number
  /// alone may name another file after the drive was mounted again.
  void noteMade(std::string_view partial, const FileIdentity& own);
  /// Entries of made that left it, their texts' memory kept for new ones.
  using SpareMade = std::vector<std::map<std::string, std::string>::node_type>;
  /// noteMade in an entry taken from spare where it holds one: a running job notes every file it
  /// makes.
  void noteMade(std::string_view partial, const FileIdentity& own, SpareMade& spare);
  /// Forgets what made holds of partials no longer listed.
  void forgetUnlistedMade();
  /// The same, the entries forgotten kept in spare (no more than made holds then).
  void forgetUnlistedMade(SpareMade& spare);
  /// The same, its table of the listed names made in the room of table: a running job forgets
  /// once a batch, and a fresh table of thousands of names cost a large allocation each time.
  void forgetUnlistedMade(SpareMade& spare, std::vector<std::uint64_t>& table);

  /// folder/<jobId>.json
  static std::filesystem::path fileURL(const std::filesystem::path& folder,
                                       const std::string& jobId);

  /// Writes the journal atomically to fileURL(folder, jobId), creating the folder, and removes the
  /// temporary files of journal saves whose process died before their rename. Never fails:
  /// errors (and a job id that is not a plain file name) are logged, and false says the saved
  /// journal is not this one.
  bool save(const std::filesystem::path& folder) const;
  /// save of the journal of that job id, encoded already (encodeJobJournal), on any thread: the
  /// journal may change meanwhile.
  static bool saveEncoded(const std::filesystem::path& folder, const std::string& jobId,
                          std::string_view text);

  /// For each copy root that has entries to add: its manifest (as loaded) with the placed records
  /// appended that are known to name their file's bytes and that the manifest does not hold yet
  /// (same path and hash). Only journals whose job lock is free are read (a running job's records
  /// are its own to write), and only copy roots found attached once held. A record is taken only
  /// when its file is read at its path and has the recorded size and hash (its job died after
  /// saving it, maybe before its move, and another job may have written other bytes of that size
  /// at the name since), and never on another drive standing at the same folder (the record's
  /// identity and the held root's both known and different): it is left for its own. Records
  /// whose path would leave the copy root are skipped and logged. Writes nothing; never fails.
  static std::map<std::string, Manifest> collectPlaced(const std::filesystem::path& folder,
                                                       const VolumeInspector& volumes);

  /// Writes what collectPlaced finds into each copy's manifest (Manifest::appendEntries), through
  /// the copy's root as held and checked when the records were, and with the journals' job locks
  /// held meanwhile. Never fails: a manifest that cannot be written is logged and skipped, its
  /// records left to the journals.
  static void replay(const std::filesystem::path& folder, const VolumeInspector& volumes);

  /// Cleans up after the other jobs of the folder, and rewrites each journal with what is left
  /// (finished) or deletes it; lock files of jobs that died (nobody holds them) go too. A journal
  /// is worked only on the drives it names (a record's identity; the job's drives for its
  /// partials): a drive known to be another, or one whose identity cannot be told now, is left
  /// alone for what the record's drive alone can tell. A listed partial is deleted through its
  /// folder held open and leaves the list once it is gone, also when its folder was never made
  /// and the nearest standing folder above it lies on its drive (never a folder above a removable
  /// root, a removable root only while the mount table lists a drive mounted right at it, nor a
  /// folder of the computer's own disk for a partial on a removable drive); one that cannot be
  /// deleted, or whose drive is not attached, stays listed. A placed record leaves once its
  /// drive's manifest holds it, or once its file is not there with its recorded size and hash
  /// (read in full); a record that names no drive (journals of earlier versions) leaves as it did
  /// then. A copy folder its user deleted (the drive the journal names attached, the folder gone)
  /// ends what the journal holds below it, with a log line. Leaves alone the journal of
  /// currentJobId, every journal whose job still holds its JobLock (in any process), and every
  /// journal that cannot be read; removes the lock files and journal temporaries that dead jobs
  /// left. A listed partial that the journal notes as made (made) is deleted only while its name
  /// leads to that file; another file there is left and the name leaves the list. One that a live
  /// job's journal lists too stays, file and name, until that job is gone: the live journals are
  /// read again right before each removal, and the file removed only while still the one seen
  /// before that reading. A listed partial path that does not end in ".vessik-partial", or is not
  /// a plain absolute path, is dropped without deleting anything. Never fails.
  static void recover(const std::filesystem::path& folder, const std::string& currentJobId,
                      const VolumeInspector& volumes);

  /// The same over a filter alone: no drive's identity is known now, so every record is checked
  /// by its hash before it is recorded.
  static std::map<std::string, Manifest> collectPlaced(const std::filesystem::path& folder,
                                                       const FolderFilter& filter);
  static void replay(const std::filesystem::path& folder, const FolderFilter& filter);
  static void recover(const std::filesystem::path& folder, const std::string& currentJobId,
                      const FolderFilter& filter);

  bool operator==(const JobJournal&) const = default;
};

/// A job's journal could not be saved when it was to name a file the job was about to make or
/// move: the file is not made or moved, and the job ends with this error, since nothing may stand
/// on a drive that no saved journal or manifest knows. nextJob names who finishes what was written
/// ("run", "job").
class JournalNotSaved : public std::runtime_error {
 public:
  explicit JournalNotSaved(const std::filesystem::path& journal, std::string_view nextJob = "run");
};

/// Compact form: keys in declaration order, dates as seconds since 2001.
json::Value toJson(const JournalPlaced& placed);
JournalPlaced journalPlacedFromJson(const json::Value& value, const json::Path& path = {});
json::Value toJson(const JobJournal& journal);
/// "jobId" required; "partials", "placed", "finished", "drives" and "made" read as empty or false
/// when missing or null; a record's "volume" is optional. Throws json::DecodeError.
JobJournal jobJournalFromJson(const json::Value& value);

/// Throws json::JsonError for text that is not valid UTF-8.
std::string encodeJobJournal(const JobJournal& journal);
/// The same into out, whose memory is reused: a running job saves its journal once a batch, and
/// a fresh buffer of its size costs a page fault a page on some machines.
void encodeJobJournal(const JobJournal& journal, std::string& out);
/// The encoded texts of a journal's last encoding, kept for its next: its partial names, its placed
/// records and its made files. A job saves its journal once a batch, with every name listed and
/// every record no manifest holds yet, and so encodes each of them once. A text is taken from here
/// only while what it was made from is equal, field by field, to what is encoded now.
struct JournalTexts {
  struct Kept {
    std::string bytes;  // what the text was made from (its key: all the fields), then the text
    std::size_t keyLength = 0;
    std::string_view key() const { return std::string_view(bytes).substr(0, keyLength); }
    std::string_view text() const { return std::string_view(bytes).substr(keyLength); }
  };
  /// The texts of one list, in the order of what they were made from.
  struct Section {
    std::vector<Kept> kept;
    std::vector<Kept> next;
    std::vector<std::string> spare;  // the memory of texts no longer saved, for new ones
  };
  Section partials;
  Section placed;
  Section made;
};

/// encodeJobJournal, each text taken from kept where it was encoded before.
void encodeJobJournal(const JobJournal& journal, std::string& out, JournalTexts& kept);
/// Throws json::DecodeError when the text is not a journal.
JobJournal decodeJobJournal(std::string_view text);

}  // namespace vessik
