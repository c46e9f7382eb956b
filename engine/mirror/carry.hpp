#pragma once
// The verified carry of files from one drive to another, shared by the drive mirror and the copy
// fill. Files go in batches: the journal names every partial file of the batch in one save before
// any is made; the bytes go into them while they are hashed; the receiving file system is synced
// once; each partial is read back past the cache and compared; one save records every verified
// file under the final name it is about to take; only a match is moved there. A moved file's
// partial name stays listed with its record until the receiving manifest takes the record over
// (a power cut before the drive's next sync takes the move back). A job that ends abruptly leaves
// nothing a later recovery cannot find.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/backup/records/engine_context.hpp"
#include "engine/backup/records/job_progress.hpp"
#include "engine/backup/records/run_summary.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/backup/store/job_lock.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/anchored_folder.hpp"
#include "engine/core/sha256.hpp"

namespace vessik {

class RunControl;

/// One file to carry.
struct CarryFile {
  std::filesystem::path source;
  /// The final name wanted on the receiving drive; relativeTarget is the same path relative to the
  /// receiving root. Its folder is made just before the file is written.
  std::filesystem::path target;
  std::string relativeTarget;
  /// The hash the source must have (a thorough plan's, a manifest's); none when unknown.
  std::optional<std::string> expectedHash;
  /// How events and failed files name the file.
  std::string sourcePath;
  int receivingCopy = 0;
  int sourceCopy = 0;
  /// Which hash a failure event carries: the expected one (fill) or the one computed while
  /// copying (mirror).
  bool reportExpectedHash = false;
  /// The receiving drive's root, whose manifest is to hold the file. Every file of one batch goes
  /// to the same drive.
  std::filesystem::path root;
  /// The size the file was listed with: what its end adds to the progress.
  std::int64_t size = 0;
  /// The manifest entry the placed file gets; the carry sets its path, hash and size.
  ManifestEntry record;
  /// The root of the drive the source lies on, as the user knows it: a source gone from a drive
  /// still there fails alone, one gone with its drive ends the job. Empty when unknown (the job
  /// then ends).
  std::filesystem::path sourceRoot;
};

/// A receiving drive held by the job no longer lies at its root's path: what was not placed on it
/// is given up, and nothing more is written there.
class DriveGone : public std::runtime_error {
 public:
  explicit DriveGone(std::filesystem::path root)
      : std::runtime_error("the drive at " + root.string() + " is gone"), root_(std::move(root)) {}
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

/// Where a carried file landed: its path (as the user knows it) and the same relative to the
/// receiving root (the wanted name, or the first free name of the series name_2.ext, name_3.ext,
/// ...).
struct CarryPlaced {
  std::filesystem::path url;
  std::string relativePath;
  std::string sha256;  // computed while copying, equal to the read-back
  /// The file's record as the journal holds it: CarryFile::record with the placed path, the hash
  /// and the bytes written.
  ManifestEntry entry;
};

/// The state one copying job shares across its batches, held for the job's whole life: its
/// journal, the lock that keeps other jobs' recovery away from its partial files, the files
/// waiting for the next batch, the failed files and the progress. Lives on the job's thread;
/// events go out synchronously on it.
class CarryJob {
 public:
  /// A batch is carried once it holds this many files or bytes.
  static constexpr std::size_t batchFiles = 256;
  static constexpr std::int64_t batchBytes = std::int64_t{64} << 20;

  /// Called for each placed file, in the batch's order, after its move: the caller records it and
  /// sends its file event; the carry then sends its progress.
  using Placed = std::function<void(const CarryFile&, const CarryPlaced&)>;

  /// Creates the context's journal folder (its error is thrown) and takes the job's lock
  /// (std::runtime_error when someone holds it; JobLock's errors otherwise). Nothing is saved yet.
  CarryJob(const EngineContext& context, std::string jobId, std::int64_t chunkSize,
           RunControl& control, Emit events);
  CarryJob(const CarryJob&) = delete;
  CarryJob& operator=(const CarryJob&) = delete;
  /// Waits for a batch being synced and read back (it is not placed) and lets go of the lock. A
  /// journal still on disk stays for a later recovery.
  ~CarryJob();

  /// Sets the bytes the whole job will carry and starts its clock.
  void begin(std::int64_t bytesTotal);

  /// Holds a receiving root open for the rest of the job (once; again does nothing): the files
  /// carried to it are then made, written, read back and moved through the held folder, so that a
  /// drive that goes takes them with it and its mount point folder gets nothing. Throws
  /// std::filesystem::filesystem_error when root is not a folder.
  void hold(const std::filesystem::path& root);
  /// hold() for a root held (and checked) already: the job keeps that very handle.
  void hold(AnchoredFolder root);
  /// path as reached through the held root it lies below; any other path as given. For the
  /// job's own reads and writes only: events, journals and records keep the user's paths.
  std::filesystem::path reach(const std::filesystem::path& path) const;
  /// Makes folder (below a held root: beneath it with no link followed, each missing folder on
  /// the way made) and returns it as reach() gives it. Throws LinkOnTheWay for a link on the way,
  /// std::filesystem::filesystem_error when it cannot be made.
  std::filesystem::path makeFolder(const std::filesystem::path& folder) const;
  /// Whether root is held.
  bool holds(const std::filesystem::path& root) const { return held_.contains(root); }
  /// Whether root, when held, still lies at its path: the held folder, on the same file system as
  /// far as the context's inspector tells (true for a root not held). Never throws.
  bool there(const std::filesystem::path& root) const;
  /// Throws DriveGone when root is held and no longer lies at its path. The carry asks it of every
  /// root it holds before it writes a batch, and of the receiving root before it records and
  /// places one; callers before each manifest write and their summary.
  void checkThere(const std::filesystem::path& root) const;

  /// The check before each file: when the job is found paused and not stopped, places the batch
  /// being checked (its files and events, as carryQueued does; throws what placing throws), emits
  /// paused (naming sourcePath) and waits while paused; throws EngineError::stopped() when
  /// stopped. A job given recordBeforeWait first carries its waiting files too and then calls
  /// record (throwing what it throws), so that all it placed is on record while it waits.
  void openFile(const std::string& sourcePath);
  /// Makes the job wait its pauses only in openFile between its owner's files, never inside a
  /// batch (there it only heeds a stop), and record what it placed before each such wait (see
  /// openFile): another job may then read the drive's records as they are. An empty record
  /// makes the job pause as before.
  void recordBeforeWait(std::function<void()> record) { recordBeforeWait_ = std::move(record); }

  /// Adds a file to the coming batch, and carries the batch once it is full as carryQueued does,
  /// but for its placing: the batch is synced and read back while the next one is written, and
  /// placed (with its events) once that one is written, or by carryQueued.
  void queue(CarryFile file, const Placed& placed);
  /// Whether a file waiting for the coming batch, or of the batch not placed yet, has this target.
  bool queued(const std::filesystem::path& target) const;

  /// Carries the waiting files as one batch, in order. The journal lists every partial first
  /// (one save); each file is written after openFile, without a sync of its own; the receiving
  /// file system is synced once (syncfs, and a full sync of the last file); every file is read
  /// back past the cache (a failed read-back is announced by a retry event and the file copied
  /// again, three checks at most); the receiving root is checked (DriveGone, nothing of the batch
  /// recorded or placed, its partials left listed); one save records every verified file under the
  /// name it is to take (a name found taken at the move is saved just before it); the files are
  /// moved, each reported through placed and followed by a progress event (a failed file by a
  /// mismatch file event and its progress, its partial removed and in failed()); a wanted name
  /// standing with the very bytes written is the file, recorded there once (its partial removed);
  /// one save ends the batch, the moved files' partial names still listed (forgetPlaced). A source
  /// gone from a drive still there fails alone, as a mismatch with no hash computed.
  ///
  /// A stop found before a file ends the writing there: the files written are still placed, then
  /// EngineError::stopped is thrown. A stop seen while placing leaves the rest of the batch
  /// unplaced (their partials removed) and throws it. The crashAfter hook, asked after each file
  /// is written, carries what was written and throws EngineError::simulatedCrash. An error while
  /// writing (a std::exception: a full or pulled drive, an unreadable source) still carries the
  /// files written whole before it, then is thrown again. Anything thrown leaves the partials it
  /// leaves behind listed in the journal, which endEarly saves.
  void carryQueued(const Placed& placed);

  /// Records a file that cannot be carried at all (a path that would leave its drive) as failed,
  /// with a mismatch event naming no hash, then a progress event counting size.
  void refuse(const std::string& sourcePath, int receivingCopy, int sourceCopy, std::int64_t size);

  /// Drops the journal's records of copyRoot once its manifest holds them (saved with the next
  /// save). Records of files of the batch not moved yet stay. The partial names of the files moved
  /// there stay listed until then: a manifest write syncs the drive before its file, and only that
  /// sync makes their moves last.
  void forgetPlaced(const std::filesystem::path& copyRoot);

  /// Ends a job that finished: removes its journal (an error is ignored) and sends copyDone.
  void finish();
  /// Ends a job that stops early (a stop, an error): drops the waiting files, then saves the
  /// journal, or removes it when it lists nothing (no partial, no placed file waiting for its
  /// manifest).
  void endEarly();

  /// Throws error, called while it is handled, as the user knows its paths: each held root's
  /// handle ("/proc/self/fd/<n>") in a system error's text named by the root's path (the same
  /// code); any other error, or one naming no handle, as it is.
  [[noreturn]] void rethrowInUserWords(const std::exception& error) const;
  /// text with each held root's handle named by the root's path.
  std::string inUserWords(std::string text) const;

  const std::string& jobId() const { return journal_.jobId; }
  /// The files that failed, in the order they failed.
  const std::vector<FailedFile>& failed() const { return failed_; }

 private:
  struct Slot;
  struct Check;

  /// carryQueued but for placing the batch: the batch before is placed (finishCheck) once this
  /// one is written, and this one is handed to a thread that syncs it and reads it back. A stop
  /// or crash while writing, or an error, places both batches' verified files before the throw.
  void carryBatch(const Placed& placed);
  /// The check before a file of a batch being written: openFile, or only a stop's for a job that
  /// records before it waits.
  void openFileOfBatch(const std::string& sourcePath);
  /// Asks the sync and damage hooks, then syncs and reads back the batch on a thread of its own.
  void startCheck(Check& check);
  /// Syncs the batch's file systems and reads its files back; any error is kept in the check.
  void runCheck(Check& check) const;
  /// Waits until the batch being checked, if any, is synced and read back.
  void waitForCheck();
  /// Places the batch being checked, if any, once it is synced and read back.
  void finishCheck(bool honourStop);
  /// Retries the files whose read-back did not match, records and moves the verified ones and
  /// unlists the batch (see carryQueued). Throws the sync's error, a stop (honourStop) or what
  /// placing throws.
  void place(Check& check, bool honourStop);
  /// Removes and unlists the written partial files of a batch that will not be placed.
  void discard(const std::vector<Slot>& slots);
  /// Writes the file into a new partial file, hashing it on the way: under the slot's name, or,
  /// when another job's file holds that one, under the next attempt's (listed and saved first).
  /// Throws what writing throws, and EEXIST once every attempt's name is taken.
  void write(const CarryFile& file, Slot& slot, Sha256& digest);
  /// The slot's name no longer holds the file this job made: it fails, and its name leaves the
  /// journal (another job's file is never deleted by a recovery of this one).
  void notOurs(Slot& slot);
  /// Whether nothing is at the file's source path (reached) any more.
  bool sourceGone(const CarryFile& file) const;
  /// Whether the file's source drive is still where it was: held and there(), or, not held, found
  /// mounted by the inspector. False when the file names no source root.
  bool sourceDriveThere(const CarryFile& file) const;

  /// Saves the journal; false when it could not be saved (logged).
  bool saveJournal();
  /// The error that ends the job when the journal cannot be saved before a file is made or moved.
  JournalNotSaved journalNotSaved() const;
  /// The inverse of reach(): a path below a held root's handle as the user knows it.
  std::filesystem::path shown(const std::filesystem::path& path) const;
  void progress(std::int64_t size);
  void failEvent(const CarryFile& file, const std::string& computedHash);
  void unlist(const std::filesystem::path& partial);
  void dropRecord(const std::string& root, const std::string& path);
  /// Syncs, reads back, records and places the written files of a batch (see carryQueued).
  void commit(Check& check, bool honourStop);

  const EngineContext& context_;
  const std::int64_t chunkSize_;
  // The files read back ahead at once, from the open-file limit as the job starts.
  const std::size_t readBackFiles_;
  RunControl& control_;
  Emit events_;
  std::optional<JobLock> lock_;
  JobJournal journal_;
  std::vector<CarryFile> queue_;                   // the coming batch
  std::unordered_set<std::string> queuedTargets_;  // of queue_'s files
  std::unique_ptr<Check> checking_;  // a batch being synced and read back, not placed yet
  std::int64_t queueBytes_ = 0;
  Placed queuedPlaced_;  // how queue_'s files are placed
  std::function<void()> recordBeforeWait_;
  // Records saved in the journal for files not moved yet, as root + "\n" + path.
  std::set<std::string> unmoved_;
  // The partials moved to their final names since their root's last forgetPlaced (root, partial):
  // still listed, since a move is on the drive only once the drive is synced.
  std::vector<std::pair<std::string, std::string>> moved_;
  std::vector<FailedFile> failed_;
  std::int64_t bytesDone_ = 0;
  std::int64_t bytesTotal_ = 0;
  std::chrono::steady_clock::time_point started_;
  std::map<std::filesystem::path, AnchoredFolder> held_;  // receiving roots, by their path
};

}  // namespace vessik
