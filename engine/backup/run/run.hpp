#pragma once
// The verified run: its entry points and the bounds its batches keep.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/backup/records/engine_context.hpp"
#include "engine/backup/records/engine_event_stream.hpp"
#include "engine/backup/records/run_request.hpp"
#include "engine/backup/records/run_summary.hpp"

namespace vessik {

class RunControl;

/// Starts the backup on a thread of its own and returns at once the stream of its events. The
/// stream ends normally right after the summary event, or with the error that ended the run
/// (EngineError for the engine's refusals, a stop or a simulated crash; a file-system error
/// unchanged). Never fails itself. The run keeps its own copy of the request, the context and the
/// control (made when null), so neither the caller nor the stream needs to outlive it; dropping
/// the stream does not stop the run.
EngineEventStream startRun(EngineContext context, RunRequest request,
                           std::shared_ptr<RunControl> control);

/// The body of a run, synchronously on the caller's thread: replays old journals, prepares,
/// checks space and writability of every plugged-in copy, recovers old partial files, copies
/// every item through partial files in verified batches, re-checks the card and decides the
/// verdict. Emits every step; returns the summary it emitted last. Throws what startRun's stream
/// ends with. Per-file and per-copy failures are outcomes in the summary, never thrown.
RunSummary performRun(const EngineContext& context, const RunRequest& request, RunControl& control,
                      const Emit& emit);

/// Stops every run of this process and waits until their threads have ended (each commits
/// what it had written first). For shutting down; also done when the process exits.
void stopAllRuns();

/// A batch is committed once it holds this many writes or bytes of items written. The write bound
/// caps the handles open at once (a batch's files stay open until read back, and three batches are
/// open at most: one being written, two with the checkers) while keeping a card of small files from
/// costing a sync of every copy per few files: on a drive each sync waits for the drive and holds
/// up its other requests, so that 16 KiB files on two copies synced 128 at a time took a sixth
/// longer than 256 at a time. 1,024 at a time, with one batch at the checkers, gained up to a
/// tenth on copies of their own ext4 drives but lost a twentieth on tmpfs: not in the journal's
/// saves (each is half as large again, and there are half as many), but in the fresh heap pages
/// the run's thread faults in for each batch's larger set of names and records. With two batches
/// at the checkers, whose syncs then overlap the copying, 1,024 took a third longer than 512 on
/// those ext4 drives.
inline constexpr std::size_t batchWriteLimit = 512;
inline constexpr std::int64_t batchByteLimit = 32 * 1024 * 1024;
/// How far reads of a card or a copy run ahead of the reader: the drive then always has work
/// queued while a chunk is hashed or written.
inline constexpr std::int64_t readAheadBytes = 32 * 1024 * 1024;
/// At most this many files are open ahead of the read-back, whatever the number of disks.
inline constexpr std::size_t readBackFilesLimit = 64;
/// Handles a run leaves to everything else the process holds (the program's own files, the
/// libraries', the card's file being read, the copies' folders, the journal and its lock).
inline constexpr std::size_t handleMargin = 64;

/// How many handles a run keeps open at once, derived from the open-file limit when it starts:
/// the batches of writes (one being written, batchesChecked being synced and read back) and the
/// read-back's files ahead stay within the limit less the margin; never more than the limits
/// above (a batch's writes also never more than writesAtMost, when not 0:
/// EngineHooks::batchWrites), at least 1 each. A second batch goes to the checkers only where the
/// limit leaves room for three batches of the bound: a lower limit keeps the batches as large
/// and the checkers one batch at a time, as their syncs cost the drive's time per batch.
struct HandleBounds {
  std::size_t batchWrites = batchWriteLimit;
  std::size_t readBackFiles = readBackFilesLimit;
  std::size_t batchesChecked = 1;

  bool operator==(const HandleBounds&) const = default;
};
HandleBounds handleBounds(std::size_t openFileLimit, std::size_t writesAtMost = 0);

/// Whether a run writes the manifests now, while it copies on: since its last write (which took
/// lastWriteTook) and with the journal holding records. After a few seconds or 512 records, but
/// never sooner than ten times the last write's length, unless the journal holds 4,096 records.
bool manifestsDue(std::chrono::steady_clock::duration since,
                  std::chrono::steady_clock::duration lastWriteTook, std::size_t records);

/// Upper bound of the free space a run must leave on the computer's internal disk.
inline constexpr std::int64_t internalFloorCap = 10'000'000'000;
/// Bytes that must stay free on a volume of this capacity: a tenth of it, at most the cap;
/// the cap when the capacity is unknown.
std::int64_t internalFloor(std::optional<std::int64_t> totalBytes);

}  // namespace vessik
