#pragma once
// The copying phase's shared state: the parts each stage uses and the batches in their turns.
// Owned by the run's thread; each part says where it is declared which thread touches it. The
// only locks taken are the run control's (inside checkpoints) and a manifest's folder lock.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/backup/plan/prepared.hpp"
#include "engine/backup/records/copy_check.hpp"
#include "engine/backup/records/destination.hpp"
#include "engine/backup/records/engine_context.hpp"
#include "engine/backup/records/run_request.hpp"
#include "engine/backup/records/run_summary.hpp"
#include "engine/backup/run/batch_checkers.hpp"
#include "engine/backup/run/card_read_ahead.hpp"
#include "engine/backup/run/copy_anchors.hpp"
#include "engine/backup/run/copy_checks.hpp"
#include "engine/backup/run/journal_keeper.hpp"
#include "engine/backup/run/name_set.hpp"
#include "engine/backup/run/partial_maker.hpp"
#include "engine/backup/run/partial_writer.hpp"
#include "engine/backup/run/planned_item.hpp"
#include "engine/backup/run/run.hpp"
#include "engine/backup/run/run_checkpoint.hpp"
#include "engine/backup/run/run_events.hpp"
#include "engine/backup/run/run_state.hpp"
#include "engine/backup/run/shared_sync.hpp"
#include "engine/backup/run/write_refusal.hpp"
#include "engine/backup/sources/media_source.hpp"
#include "engine/backup/store/file_hashing.hpp"
#include "engine/backup/store/file_identity.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/core/background_hasher.hpp"
#include "engine/core/background_writer.hpp"
#include "engine/core/chunk_buffer.hpp"
#include "engine/core/held_folders.hpp"
#include "engine/core/open_files.hpp"
#include "engine/core/worker_thread.hpp"

namespace vessik {

class RunControl;

/// The working values of one run's copying phase and the stages that share them. Made by the run's
/// body; lives on the run's thread.
///
/// A file reaches a copy in this order: its partial path is listed in the job journal, saved once
/// for the whole batch before any of its partial files is made; the partial file is written while
/// the card is read and hashed; the batch is synced and read back past the cache while the next
/// is copied; its files that read back equal are recorded under their final names in one journal
/// save and moved on the placing thread while the run copies on; the run's thread takes what was
/// moved and places the rest. The entries go into each copy's manifest every few seconds and at
/// the end, each write dropping from the journal the records it took over. Every file operation
/// on a copy goes through its held root (anchors).
class RunContext {
 public:
  RunContext(const EngineContext& context, const RunRequest& request,
             std::vector<Destination> destinations, std::shared_ptr<MediaSource> source,
             std::filesystem::path staging, PreparedRun& prepared, RunState& state,
             RunControl& control, const Emit& emit);
  /// Waits for a batch still being synced and read back (it is neither placed nor recorded) and
  /// for the moves of a batch being placed (the saved journal records what they moved).
  ~RunContext();
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  const EngineContext& context;
  const RunRequest& request;
  const std::vector<Destination> destinations;  // mounted when prepared, request order
  // Each copy's root as held at preparation: every call that touches a copy goes through it.
  CopyAnchors anchors;
  const std::shared_ptr<MediaSource> source;
  // Where every card file read must lie once opened (MediaSource::resolvedRoot).
  const std::string sourceRoot;
  const std::filesystem::path staging;
  PreparedRun& prepared;
  RunState& state;
  // The job journal's saves and listed names; of the run's thread.
  JournalKeeper journal;
  RunControl& control;
  // The events sent and the copies' checks, both of the run's thread.
  RunEvents events;
  CopyChecks copyChecks;
  // Where the run's thread heeds a pause or a stop.
  RunCheckpoint checkpoint;
  // The handles the run may hold, from the open-file limit as it starts (and a test's bound); read
  // on any thread.
  const HandleBounds handles = handleBounds(openFileLimit(), context.hooks.batchWrites);
  // The card's small files (read in one chunk) read whole and hashed ahead of the copying, on
  // threads of their own, at most 8 MiB or 256 files ahead of what the run has taken, each copy's
  // file that may hold one read back on a thread per copy. copyItem takes them; run.cpp asks for
  // them as it reads the card ahead.
  CardReadAhead cardAhead{
      readWholeAheadLargest(request.chunkSize), 8 * 1024 * 1024, 256,
      [this](int copy, const std::string& path) { return heldFile(copy, path); }, sourceRoot};

  // Written copies waiting to be synced, read back and placed, and what the commit resets: of the
  // run's thread, the batch handed whole to the checkers.
  std::vector<PendingWrite> batch;
  std::int64_t batchBytes = 0;  // sizes of the items with a pending write in the batch
  std::vector<std::filesystem::path> tempFiles;  // a phone's downloads, deleted by the commit
  // Entries placed on each copy since its manifest was last written (the journal holds their
  // records), and the copies whose manifest this run wrote already: of the run's thread, a write
  // on the placing thread taking them over until it is applied.
  std::map<int, std::vector<ManifestEntry>> unrecorded;
  std::set<int> manifestWritten;
  /// What the copy holds of the items' sizes, with the files this run placed since (the
  /// prepared index itself, extended: the run keeps no second one).
  HeldFiles& heldOn(int copy) { return prepared.bySize[copy]; }
  const HeldFiles& heldOn(int copy) const;
  // When the manifests were last written, and how long that took.
  std::chrono::steady_clock::time_point manifestsWritten = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration manifestWriteTook{};
  // Copies given up while a batch was placed: the batch handed over before gets nothing on them.
  std::set<int> lostByCommit;
  // A manifest write ended at the job's stop, waiting for another writer: the run ends stopped.
  bool recordingStopped = false;

  /// Whether the copy seems to hold the item already: a file of its size with its fingerprint
  /// (when both have one) or its name. The source is then hashed before the copy is written.
  /// Constant time, however many files of that size the copy holds.
  bool hashFirst(int copy, const BackupItem& item) const;

  /// Whether one of the copy's files that make hashFirst true begins with the n bytes at head (its
  /// first probeBytes at most): then the copy likely holds the item, and is written only should
  /// the hash say otherwise. A file that cannot be read begins otherwise.
  bool beginsAsHeld(const Destination& dest, const BackupItem& item, const unsigned char* head,
                    std::size_t n) const;

  /// Makes the item's folder on the copy when missing, lists the partial path in the journal (saved
  /// before the file exists) and creates and opens a new partial file (partialPathFor; the next
  /// attempt's name when another job holds one). Throws the folder's error, a std::filesystem_error
  /// with the system's error when the partial file cannot be created (ENAMETOOLONG: its name is too
  /// long for the drive), EngineError::notWritable(copy) when every name tried is taken, and
  /// std::invalid_argument when the item has no place on the copy. A first name announced ahead
  /// is opened without saving the journal again.
  PartialWriter openPartialWriter(const Destination& dest, const PlannedItem& planned);
  /// The same for the final path target (on the copy, as the user knows it).
  PartialWriter openPartialAt(const Destination& dest, std::string target, int firstAttempt);

  /// Takes what became of every file the maker threads were handed, before the batch is synced:
  /// each pending write gets its handle. A file that could not be made under its first name
  /// because another job's stands there is made here under the next; one that could not be made
  /// or written is dealt with as copyItem deals with a copy that cannot take a file (the copy
  /// lost, or the file failed there when its name is too long), its write leaving the batch.
  /// Throws the open-file-limit error when this computer had no handle left, unless mayThrow is
  /// false: the file then fails on its copy.
  void settleMade(bool mayThrow = true);
  /// Lets the maker threads make every file handed to them so far, without waiting for them.
  void handOverMade();

  /// Waits until every chunk handed to the writing threads is written. A copy whose write failed
  /// is lost: its writer among writers (the item being copied) is closed, or, when the item is
  /// already in the batch, its pending write leaves the batch with a driveLost file event. The
  /// partial file stays listed.
  void settleWrites(std::vector<PartialWriter>* writers = nullptr);

  /// For an item cut short by a stop: closes, deletes and unlists the partial files of the
  /// writers still open, then saves the journal. Writers closed by a failed write keep theirs.
  void abandonWriters(std::vector<PartialWriter>& writers);

  struct CopyResult {
    std::vector<PendingWrite> pending;  // one per copy that received every chunk
  };
  /// Moves the item's pending writes into the batch; their vector is kept for the next item's.
  void joinBatch(CopyResult&& copied);
  /// Carries one item to every live copy: the source is read once, hashed on the way and written
  /// to a partial file on each copy; a copy that seems to hold the file already (hashFirst) is
  /// checked once the hash is known and, when it lacks the file, written from the source's file
  /// then, its write joining the others in the batch. Failures of the source or of a copy become
  /// outcomes of the item; throws only EngineError::stopped and, before anything of the item is
  /// touched, JournalNotSaved.
  /// The planned paths of a file made on a copy are moved into its write.
  CopyResult copyItem(PlannedItem& planned);
  /// The copies' files of the size and the source file's name, for reading back the one with its
  /// hash ahead.
  HeldCandidates heldCandidates(std::int64_t size, const SourceFile& file) const;
  /// copyItem for a file read whole and hashed ahead: each copy's partial file is handed to the
  /// copy's maker thread, and the run's thread goes on. Nullopt when no maker thread can be had.
  std::optional<CopyResult> copyReadAhead(
      PlannedItem& planned, const std::vector<const Destination*>& live, FileReadAhead& ahead,
      const std::shared_ptr<const std::filesystem::path>& readFrom);

  /// Marks the item failed (mismatch, a FailedFile, a file event with no hash) on every copy
  /// still live; sourceError: why the source could not deliver it, when that was the failure.
  void failItem(const BackupItem& item, const std::optional<std::string>& sourceError = {});
  /// The same on one copy, which stays live (a name the drive cannot take).
  void failOnCopy(int copy, const BackupItem& item, const std::string& sha = {});

  /// Reads the partial file back past the cache and compares it with sha, copying it again from
  /// readFrom when they differ (three checks at most); a match is moved to a free final name and
  /// recorded in the journal, its entry left for the copy's next manifest write
  /// (recordPlaced). The saved journal names the placed file before the move: noted says the
  /// journal holds its record under the writer's target already, saved unless the last save
  /// failed; otherwise (or when another name must be taken, or that save failed) the record is
  /// added and the journal saved just before the move. True when placed, false after the third
  /// failed check. Throws what copying again or placing throws, and JournalNotSaved (the file not
  /// moved, its record gone from the journal) when that save fails.
  /// firstReadBack: the first check's hash when it was already taken ("" for an unreadable file).
  bool verifyAndPlace(PartialWriter& writer, const BackupItem& item, const std::string& sha,
                      const std::filesystem::path& readFrom,
                      std::optional<std::string> firstReadBack = std::nullopt, bool noted = false);

  /// Writes the entries placed since into each copy's manifest, all copies at once, when due (or
  /// always with now, or while the journal cannot be saved): a few seconds after the last write or
  /// once the journal holds 512 records, and never sooner than ten times the last write's
  /// length, so that however large a drive's manifest the run spends at most a tenth of its time
  /// rewriting it. Without now (and with a journal that saves), the write is made on the placing
  /// thread and taken by settleManifests. A written copy's records leave the journal (saved by its
  /// next save); a copy whose manifest cannot be written keeps them for a later replay and is
  /// given up. Throws nothing but, with now, JournalNotSaved once the manifests are written when a
  /// file could not be placed for want of a journal save (JournalKeeper::endIfRefused).
  void recordPlaced(bool now);
  /// recordPlaced without its end.
  void writeManifests(bool now);
  /// Applies a manifest write made on the placing thread once it has ended (waiting for it with
  /// wait), as writeManifests applies its own.
  void settleManifests(bool wait);

  /// The entries to add to the copy's manifest: with the run's first write to the copy, every entry
  /// the copy was prepared with comes first.
  std::vector<ManifestEntry> withPreparedEntries(int copy,
                                                 std::vector<ManifestEntry> entries) const;

  /// The manifest entry of the item placed at file on the writer's copy.
  ManifestEntry entryFor(const PartialWriter& writer, const BackupItem& item,
                         const std::string& sha, std::string_view file);

  /// Turns the batch into proven, recorded files: one file-system sync and one full sync per copy,
  /// every partial verified and placed, each copy's manifest written once. Never throws; on return
  /// the batch, its byte count and the temporary files are gone, and no batch is in flight.
  /// startCommit then finishCommit.
  void commitPending();

  /// Finishes the batch in flight, if any; then hands the batch (with its temporary files) to a
  /// thread of its own that syncs and reads it back while the next batch is copied. The hooks
  /// of syncing and reading back are asked here, on the run's thread. Names announced for the
  /// batch that no write took leave the journal (unsaved); the following batch's become the
  /// batch's. Never throws.
  void startCommit();

  /// startCommit with the batches' work the other way round: the batch is handed over first, and
  /// the batch in flight, once synced and read back, is placed while the batch is being synced,
  /// and its files are moved while the next one is copied (the batch placed before is finished
  /// first). Never throws.
  void commitInTurn();

  /// Finishes the batch being placed, then waits for the batch in flight and places and records
  /// it: every verified file recorded under its final name in one journal save (with any names
  /// listed ahead), moved, and each copy's manifest written once. On return no batch is in flight
  /// or being placed. Never throws.
  void finishCommit();

  /// Whether a batch in flight or the one being placed holds a write the item may turn out to be
  /// already present as: of its size with its fingerprint or name, or (with sha) with its hash.
  /// The item's checks of what a copy holds wait for those batches to be placed.
  bool inFlightMayHold(const BackupItem& item, const std::string* sha = nullptr) const;

  /// A batch synced and read back whose verified files are being moved to their final names on
  /// a thread of its own, the journal naming them saved first, while the run copies on.
  struct Placing {
    std::unique_ptr<InFlight> flight;
    std::vector<bool> skipped;           // the copy was given up on by the commit before
    std::vector<bool> noted;             // recorded in the saved journal under its target
    std::vector<ManifestEntry> entries;  // of those noted, as recorded
    std::set<int> unsynced;              // copies whose sync failed or whose drive went
    std::set<int> lostBefore;            // the copies lost before the batch was placed
    /// Written by the worker until it ends: each write moved to its target, its identity and its
    /// folder's path checked just before.
    std::vector<char> moved;
    // Batches handed over when the worker's last move had been made: a later one's sync carries
    // every move of this batch.
    std::size_t movedAfter = 0;
    std::atomic<bool> movesDone{false};  // the worker has ended
    bool posted = false;                 // handed to the placing thread
    std::unique_ptr<Placing> spent;      // the batch placed before, freed by the placing thread
    // The room of spent's writes, emptied by the placing thread: the run's next batch joins it.
    std::vector<PendingWrite> emptiedWrites;
    // The journal's text, saved by the worker before any move (and when none is to be made).
    std::optional<std::string> journalText;
    std::promise<bool> journalSaved;  // set by the worker once the text is saved, or not
  };

  /// Hands the batch over as startCommit does, behind the batches already in flight.
  void handOver();
  /// Waits until the oldest batch in flight, if any, is synced and read back, and takes it.
  std::unique_ptr<InFlight> takeChecked();
  /// Places the oldest batch in flight once it is checked and the batch placed before it has
  /// been moved, without waiting: a batch checked while the next one is copied is placed then.
  void placeIfChecked();
  /// Finishes the batch being placed, if any; then records every verified file of the batch in
  /// one journal save and hands the moves to a thread of their own, in the batch's order. Only a
  /// file that read back equal at once, is still the partial file this run made and whose folder's
  /// path still leads to the folder on the copy's drive is moved there, by a no-replace rename to
  /// the name the journal gives it; the first other one, and every file after it, is left to
  /// finishPlacing. Never throws.
  void startPlacing(std::unique_ptr<InFlight> flight);
  /// Waits for the moves of the batch being placed, if any, then, on the run's thread and in
  /// the batch's order, records what was moved (events, checks, the manifests' entries) and
  /// verifies and places every other file as verifyAndPlace does. Never throws: when the journal
  /// could not be saved before a move, that file and every later one of the batch stay partial
  /// files, listed as the saved journal lists them, and journal.refused is set.
  void finishPlacing();
  /// Finishes the batch being placed once its moves are done, without waiting: its files are
  /// reported while the next batch is copied, not only at the next commit.
  void finishPlacingIfMoved();
  /// The moves of a batch being placed, on any thread: touches only the placing and what never
  /// changes during a run. Stops moving once the job is paused or stopped.
  void movePlaced(Placing& placing) const;
  /// What follows a verified file's move on the writer's copy, entry being entryFor the path it
  /// was moved to: the entry kept for the next manifest write, its check, its event. The
  /// partial's name leaves the journal with the next save (the caller unlists it).
  void recordMove(const PartialWriter& writer, const BackupItem& item, const std::string& sha,
                  ManifestEntry&& entry);

  /// Groups the writes by copy and disk and asks the hooks of syncing and reading back.
  std::unique_ptr<InFlight> prepareCheck(std::vector<PendingWrite> writes);
  /// Waits until every batch in flight is synced and read back, and gathers what the checkers
  /// found into their checks.
  void waitForCheck();
  /// The write's copy was lost before its file could be verified.
  void markDriveLost(PendingWrite& write);

  /// Throws why a partial file could not be made on dest (errno error): LinkOnTheWay when a folder
  /// on its way is a link, else the system's error naming the partial.
  [[noreturn]] void throwPartialRefused(const Destination& dest, const std::string& partial,
                                        int error) const;
  /// path (on the copy) as reached through the copy's held root.
  std::filesystem::path onCopy(int copy, const std::filesystem::path& path) const {
    return anchors.through(copy, path);
  }
  /// Deletes a partial file of the copy through its held root. It leaves the journal (not saved)
  /// only once it is surely gone from the drive: deleted or missing there while the copy's root
  /// still leads to that drive; otherwise it stays listed for a recovery. True when it left.
  bool dropPartial(int copy, const std::filesystem::path& partial);

 private:
  /// The placing worker's own save, then its moves when moves is true and the save succeeded.
  void saveAndMove(Placing& placing, bool moves) const;

  /// A file's hash read past the cache, "" when it cannot be read. Safe on any thread.
  std::string readBackOf(const std::filesystem::path& file) const;
  /// The hash of the file an entry records on the copy, read past the cache; "" when unreadable.
  std::string hashOnCopy(const Destination& dest, const HeldEntry& entry) const;
  /// Where the file at path below the copy's root is reached; nullopt when the path leads outside
  /// it. Safe on any thread.
  std::optional<std::filesystem::path> heldFile(int copy, const std::string& path) const;
  /// Whether the copy's file of the entry reads back with sha: as read back ahead when it still
  /// is the file read then, else read now.
  bool readsBackAs(const Destination& dest, const HeldEntry& entry, const std::string& sha,
                   const std::vector<HeldReadBack>& readAhead = {}) const;
  /// The same after asking the corruptWrite hook about this attempt.
  std::string readBackHash(const PartialWriter& writer, const std::string& rel, int attempt) const;

  /// An empty result for an item's writes, in the vector the item before handed to the batch.
  CopyResult spareResult();

  // How many entries each copy's index held before the run placed files there; none when none.
  std::map<int, std::size_t> heldBefore_;
  // The copies whose index was given room for every item once a batch was placed there.
  std::set<int> heldRoomMade_;
  // Entries and journal records that manifests took, written over for the files placed next: a
  // run makes one of each for every file, and reuses their texts' memory.
  std::vector<ManifestEntry> spareEntries_;
  std::vector<JournalPlaced> spareRecords_;
  std::vector<PendingWrite> spareWrites_;  // an item's writes' vector, emptied into the batch
  std::vector<const Destination*> live_;   // the copies copyItem writes the item to
  // The room of a batch placed before, for the writes of the batch after the one handed over: a
  // fresh vector of a batch's writes cost its pages anew each batch.
  std::vector<PendingWrite> spareBatch_;
  // The room of a placed batch's check, for the next batch handed over: made anew, its keys,
  // indices and read-back hashes cost fresh pages each batch.
  struct CheckRoom {
    std::vector<std::uint64_t> keys;
    std::map<int, std::vector<std::size_t>> byCopy;
    std::vector<std::optional<std::string>> readBacks;
  };
  CheckRoom spareCheck_;
  // The writes a batch placed: room kept for the next batch.
  std::vector<const PendingWrite*> placedWrites_;
  // A manifest write: the entries for one copy's file, and what came of it.
  struct ManifestWrite {
    int copy = 0;
    const std::filesystem::path* root = nullptr;  // the destination's, which stays for the run
    std::vector<ManifestEntry> entries;
    bool carriesEarlier = false;     // takes over what earlier jobs placed
    std::size_t earlierEntries = 0;  // the leading entries that are earlier jobs', not this run's
    std::shared_ptr<const PackedEntries> added;  // what the file took, as the cache keeps it
    std::optional<std::string> error;
    std::optional<CopyRefusal> refusal;  // the error's, when the drive refused the file
    bool stopped = false;                // the job stopped while another writer held the manifest
  };
  // The copies' manifest writes handed to the placing thread while the run copies on: applied on
  // the run's thread once they end, before the next batch is placed.
  struct PendingManifests {
    std::vector<ManifestWrite> writes;
    std::size_t records = 0;        // the journal's records when handed over: only those are taken
    std::uint64_t movesBefore = 0;  // the moves listed by then: only those its syncs cover
    std::chrono::steady_clock::duration took{};
    std::exception_ptr failure;  // what ended the write other than a copy's own error
    std::atomic<bool> done{false};
  };
  std::unique_ptr<PendingManifests> pendingManifests_;
  /// Every copy's manifest written at once, on the calling thread.
  void writeAll(std::vector<ManifestWrite>& writes);
  /// Puts the entries this run placed of a stopped write back among the copy's unrecorded ones,
  /// ahead of any placed since.
  void giveBackEntries(ManifestWrite& write);
  /// What the ended writes change: copies given up, names unlisted, records taken.
  void applyManifestWrites(std::vector<ManifestWrite>& writes, std::size_t records,
                           std::uint64_t movesBefore);
  // Batches handed to the checkers so far; read by the placing thread after its moves.
  std::atomic<std::size_t> handedOver_{0};
  // Batches being synced and read back, oldest first: at most handles.batchesChecked. Handed over
  // and taken back on the run's thread, in between the checkers'.
  std::deque<std::unique_ptr<InFlight>> inFlight_;
  std::unique_ptr<Placing> placing_;  // a batch being moved, on the placing thread till it ends
  std::unique_ptr<Placing> spent_;    // the batch placed last, to be freed off the run's thread
  ChunkBuffer buffers_[2];            // two chunks, reused for every item
  BackgroundHasher hasher_;           // after the buffers: ends before they go
  int buffer_ = 0;                    // the buffer the next chunk is read into
  // One writing thread per partial file of an item, after the buffers and the batch too: each
  // ends its chunk in hand before they go. Each thread's chunk is of the file open as owner.
  struct WriteOwner {
    int handle = -1;
    std::string rel;
  };
  std::vector<std::unique_ptr<BackgroundWriter>> writeThreads_;
  std::vector<WriteOwner> writeOwners_;
  // Each copy's maker thread, for the small files read ahead; ends before the batch goes, closing
  // the handles of files it made that were not taken.
  std::map<int, std::unique_ptr<PartialMaker>> makers_;
  bool makersRefused_ = false;  // no thread could be made: small files are written here
  // Each copy's folders the run's thread makes partial files in, held while a batch is written.
  std::map<int, HeldFolders> partialFolders_;
  // The threads that sync and read back a batch, move a batch's files, and write the manifests
  // beside the run's own: made as first needed and kept for the run, where a thread a batch cost
  // more than the work of small files. Last, so that they end before anything their work touches
  // goes.
  BatchCheckers checkers_{control, anchors, context.hooks.checkAsOnDrives, request.chunkSize,
                          handles.readBackFiles};
  std::unique_ptr<WorkerThread> placer_;
  std::vector<std::unique_ptr<WorkerThread>> helpers_;
};

}  // namespace vessik
