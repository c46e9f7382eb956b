#pragma once
// The verified carry of single files from one drive to another, shared by the drive mirror and the
// copy fill: the journal names the partial file first, the bytes go into it while they are hashed,
// it is forced to the medium, read back past the cache and compared, and only a match is moved to
// a free final name. A job that ends abruptly leaves nothing a later recovery cannot find.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/backup/records/engine_context.hpp"
#include "engine/backup/records/job_progress.hpp"
#include "engine/backup/records/run_summary.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/backup/store/job_lock.hpp"
#include "engine/backup/store/manifest.hpp"

namespace vessik {

class RunControl;

/// One file to carry.
struct CarryFile {
  std::filesystem::path source;
  /// The final name wanted on the receiving drive, its folder already made; relativeTarget is the
  /// same path relative to the receiving root.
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
};

/// Where a carried file landed: its path and the same relative to the receiving root (the wanted
/// name, or the first free name of the series name_2.ext, name_3.ext, ...).
struct CarryPlaced {
  std::filesystem::path url;
  std::string relativePath;
  std::string sha256;  // computed while copying, equal to the read-back
};

/// The state one copying job shares across its carries, held for the job's whole life: its
/// journal, the lock that keeps other jobs' recovery away from its partial files, the failed
/// files and the progress. Lives on the job's thread; events go out synchronously on it.
class CarryJob {
 public:
  /// Creates the context's journal folder (its error is thrown) and takes the job's lock
  /// (std::runtime_error when someone holds it; JobLock's errors otherwise). Nothing is saved yet.
  CarryJob(const EngineContext& context, std::string jobId, std::int64_t chunkSize,
           RunControl& control, Emit events);
  CarryJob(const CarryJob&) = delete;
  CarryJob& operator=(const CarryJob&) = delete;
  /// Lets go of the lock. A journal still on disk stays for a later recovery.
  ~CarryJob();

  /// Sets the bytes the whole job will carry and starts its clock.
  void begin(std::int64_t bytesTotal);

  /// The check before each file: emits paused (naming sourcePath) when the job is found paused
  /// and not stopped, waits while paused, and throws EngineError::stopped() when stopped.
  void openFile(const std::string& sourcePath);

  /// Carries one file. Returns where it was placed, or nullopt when it failed: its hash differs
  /// from the expected one, or three read-backs did not match (each announced by a retry event);
  /// the file is then in failed(), its partial removed and a mismatch file event sent. Throws
  /// whatever opening, reading, writing, syncing, copying again or placing throws; the partial
  /// then stays on disk, listed in the saved journal. The caller records a placed file and sends
  /// its ok event, then calls closeFile.
  std::optional<CarryPlaced> carry(const CarryFile& file);
  /// Records a file that cannot be carried at all (a path that would leave its drive) as failed,
  /// with a mismatch event naming no hash. The caller still calls closeFile.
  void refuse(const std::string& sourcePath, int receivingCopy, int sourceCopy);

  /// Adds a placed file's manifest entry to the journal, saved with closeFile, so that a later
  /// replay records it should the job die before its manifest is written.
  void notePlaced(const std::filesystem::path& copyRoot, const ManifestEntry& entry);
  /// Drops the journal's records of copyRoot once its manifest holds them (saved with the next
  /// save).
  void forgetPlaced(const std::filesystem::path& copyRoot);

  /// Ends a file, carried or failed: unlists its partial, saves the journal, adds size to the
  /// bytes done and sends a progress event.
  void closeFile(std::int64_t size);

  /// Ends a job that finished: removes its journal (an error is ignored) and sends copyDone.
  void finish();
  /// Ends a job that stops early (a stop, an error): saves the journal, or removes it when it
  /// lists nothing (no partial, no placed file waiting for its manifest).
  void endEarly();

  const std::string& jobId() const { return journal_.jobId; }
  /// The files that failed, in the order they failed.
  const std::vector<FailedFile>& failed() const { return failed_; }

 private:
  void saveJournal() const;
  void fail(const CarryFile& file, const std::string& computedHash);

  const EngineContext& context_;
  const std::int64_t chunkSize_;
  RunControl& control_;
  Emit events_;
  std::optional<JobLock> lock_;
  JobJournal journal_;
  std::string partial_;  // the partial of the file in hand, empty between files
  std::vector<FailedFile> failed_;
  std::int64_t bytesDone_ = 0;
  std::int64_t bytesTotal_ = 0;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace vessik
