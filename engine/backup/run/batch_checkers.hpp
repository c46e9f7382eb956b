#pragma once
// The run's checkers, one per disk and kept for the whole run: each syncs a batch's partial files
// on one thread and reads them back past the cache on another, so that the next batch's sync runs
// while the batch before is read back. The run's thread hands each batch over and takes it back,
// checked, before it is placed.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/backup/run/copy_anchors.hpp"
#include "engine/backup/run/partial_writer.hpp"
#include "engine/backup/run/shared_sync.hpp"
#include "engine/backup/store/file_hashing.hpp"
#include "engine/backup/store/file_identity.hpp"
#include "engine/core/worker_thread.hpp"

namespace vessik {

class RunControl;

/// What syncing and reading back a batch found.
struct BatchCheck {
  std::set<int> unsynced;  // copies whose sync failed
  /// The first read-back hash of every write whose copy synced, by batch index ("" for a file
  /// that cannot be read; none for the others).
  std::vector<std::optional<std::string>> readBacks;
};

/// A batch being synced and read back by the checkers. Made and taken back on the run's thread;
/// between the two, the checkers write only its check, unsyncedOn, toRead and the count of disks
/// left (under its lock).
struct InFlight {
  std::vector<PendingWrite> batch;
  std::vector<std::filesystem::path> tempFiles;    // deleted once the batch is placed
  std::map<int, std::vector<std::size_t>> byCopy;  // batch indices, in batch order
  std::map<int, bool> synced;                      // false: the failSync hook said so
  std::vector<std::vector<int>> disks;             // the copies of each disk
  BatchCheck check;                                // written by the checkers until they end
  std::vector<std::set<int>> unsyncedOn;           // by disk, merged into check once checked
  std::unique_ptr<SharedSyncs> syncs;              // the copies' file-system syncs, shared
  std::size_t number = 0;                          // batches handed over before it, and it
  // Each disk's synced files, handed from its sync to its read-back.
  struct ToRead {
    std::vector<std::size_t> indices;
    std::vector<std::filesystem::path> files;
    std::vector<std::int64_t> sizes;  // as written: no file is looked at again for its size
    std::vector<int> held;            // the handles that wrote them
    bool inMemory = true;             // on file systems kept in memory: nothing asked ahead
  };
  std::vector<ToRead> toRead;  // by disk
  // The disks not yet read back; told under the lock, so that the waiter can free the flight
  // once it sees none left.
  std::mutex checkMutex;
  std::condition_variable checkDone;
  std::size_t disksLeft = 0;
  std::atomic<bool> checked{false};  // disksLeft reached 0: asked without the lock
  // A copy's file system keeps its files on a drive, whose sync the run waits for.
  bool onDrive = false;
  // What inFlightMayHold compares, hashed and sorted (one buffer a batch, where a set took a
  // node a key): a key the batch lacks rules its writes out at once.
  std::vector<std::uint64_t> heldKeys;
};

/// Waits until the flight is synced and read back, and gathers what the checkers found into its
/// check. On the run's thread.
void waitForCheck(InFlight& flight);

class BatchCheckers {
 public:
  /// Files are reached through anchors; a stop heard through control ends a wait for a shared
  /// sync. checkAsOnDrives: every copy is taken as one on a drive (a test's hook). The read-back
  /// reads chunkSize bytes at a time in all, with at most readBackFiles files open ahead. Every
  /// reference outlives the checkers.
  BatchCheckers(const RunControl& control, const CopyAnchors& anchors, bool checkAsOnDrives,
                int chunkSize, std::size_t readBackFiles);

  /// Hands the batch to the checkers, which sync and close every partial file of the batch
  /// (one file-system sync and one full sync per copy) and read back the files of every copy that
  /// synced. Each disk's copies are synced and read on a checker of their own, so one drive's
  /// wait does not hold the other's: its syncing thread syncs the batch and hands it to its
  /// reading thread, and is then free for the next batch's sync while this one is read back.
  /// Their work touches only the flight and what never changes during a run; every handle of the
  /// batch is closed once waitForCheck returns. The flight outlives that wait.
  void start(InFlight& flight);

 private:
  /// A checker's sync: the copies of the flight's disk d dated and synced, their files listed in
  /// the flight's toRead[d].
  void syncDisk(InFlight& flight, std::size_t d);
  /// A checker's read-back: the files syncDisk listed read back past the cache and closed.
  void readDisk(InFlight& flight, std::size_t d, FilesHashing& hashing) const;
  /// Syncs and closes the copy's partial files of the batch, dated, through handles; a file
  /// system another copy of the flight shares is synced once for both. False, with every handle
  /// closed, when a step failed.
  bool syncCopy(InFlight& flight, int copy, const std::vector<int>& handles);

  const RunControl& control_;
  const CopyAnchors& anchors_;
  const bool checkAsOnDrives_;
  const int chunkSize_;
  const std::size_t readBackFiles_;
  // What was learnt of the copies' file systems, not asked again of each file.
  FileSystemFacts fileSystems_;
  // Each disk's checker syncs a batch on one thread and reads it back on another: the next
  // batch's sync then runs while the batch before is read back. Made as first needed and kept for
  // the run, where a thread a batch cost more than the work of small files. Last, so that they
  // end before anything their work touches goes.
  struct Checker {
    FilesHashing hashing;
    WorkerThread reading;  // after what its work uses: ends first
    WorkerThread syncing;  // hands its work on to reading: ends before it
  };
  std::vector<std::unique_ptr<Checker>> checkers_;
};

}  // namespace vessik
