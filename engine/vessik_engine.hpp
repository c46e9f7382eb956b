#pragma once
// The object through which the application plans and runs backups, mirrors and fills copies. It
// holds the context every service needs from outside and forwards each operation to the service
// that does it (engine/backup/plan, engine/backup/run, engine/mirror, ...); the services never
// include this header. Runs and plans build their own working state and leave behind only what
// they write (copies, manifests, journals). Hold it by shared_ptr; its fields never change after
// construction, so one engine may serve several threads.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/backup/camera/archive_scan.hpp"
#include "engine/backup/camera/clip_gap.hpp"
#include "engine/backup/camera/clock_conflict.hpp"
#include "engine/backup/plan/plan.hpp"
#include "engine/backup/plan/prepared.hpp"
#include "engine/backup/records/engine_context.hpp"
#include "engine/backup/records/engine_event.hpp"
#include "engine/backup/records/engine_event_stream.hpp"
#include "engine/backup/records/engine_hooks.hpp"
#include "engine/backup/records/plan_report.hpp"
#include "engine/backup/records/run_request.hpp"
#include "engine/backup/run/run.hpp"
#include "engine/backup/sources/capture_date_provider.hpp"
#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/mirror/drive_walk.hpp"
#include "engine/mirror/mirror.hpp"

namespace vessik {

struct Destination;
class RunControl;

class VessikEngine {
 public:
  /// Stores its arguments (volumes and dates must not be null: std::invalid_argument); creates
  /// nothing on disk (the journal folder is made by the first run
  /// that needs it).
  VessikEngine(std::shared_ptr<const VolumeInspector> volumes,
               std::shared_ptr<const CaptureDateProvider> dates,
               std::filesystem::path journalDirectory, EngineHooks hooks = EngineHooks::none());

  VessikEngine(const VessikEngine&) = delete;
  VessikEngine& operator=(const VessikEngine&) = delete;

  /// What the services are given: the inspector, the provider, the journal folder and the hooks.
  const EngineContext& context() const { return context_; }
  const VolumeInspector& volumes() const { return *context_.volumes; }
  const CaptureDateProvider& dates() const { return *context_.dates; }
  /// Where runs keep their job journals ("<jobId>.json") and phone staging folders.
  const std::filesystem::path& journalDirectory() const { return context_.journalDirectory; }
  const EngineHooks& hooks() const { return context_.hooks; }

  /// The name ending of a file under construction: its final name followed by this.
  static constexpr std::string_view partialSuffix = JobJournal::partialSuffix;
  /// Upper bound of the free space a run must leave on the computer's internal disk.
  static constexpr std::int64_t internalFloorCap = vessik::internalFloorCap;
  /// Bytes that must stay free on a volume of this capacity: a tenth of it, at most the cap;
  /// the cap when the capacity is unknown.
  static std::int64_t internalFloor(std::optional<std::int64_t> totalBytes) {
    return vessik::internalFloor(totalBytes);
  }

  // Each operation forwards to its service; the documentation of each is the service's.

  /// One media file to carry, and what preparing a run found (engine/backup/plan/prepared.hpp).
  using Item = BackupItem;
  using Prepared = PreparedRun;
  using Emit = vessik::Emit;

  /// Checks the request, probes the copies, fingerprints and lists the source, sorts its files into
  /// media items, helpers, junk and ignored files, and indexes what each plugged-in copy already
  /// holds. Emits preflight, waitingForDrive (per copy not plugged in), cardSnapshot and inventory.
  /// Writes nothing anywhere. Refuses with EngineError sourceMissing, noDestinations or
  /// destinationOnCard, each announced first by an error event; an error of the source's listing
  /// is thrown on unchanged, without an event.
  Prepared prepare(const RunRequest& request, const Emit& emit) const {
    return prepareRun(context_, request, emit);
  }

  /// Starts the backup on a thread of its own and returns at once the stream of its events. The
  /// stream ends normally right after the summary event, or with the error that ended the run
  /// (EngineError for the engine's refusals, a stop or a simulated crash; a file-system error
  /// unchanged). Never fails itself. The run keeps its own copy of the request, of this engine's
  /// inspector, provider, journal folder and hooks, and of the control, so neither this engine nor
  /// the stream needs to outlive it; dropping the stream does not stop the run.
  EngineEventStream run(const RunRequest& request, std::shared_ptr<RunControl> control) const {
    return startRun(context_, request, std::move(control));
  }

  /// The body of a run, synchronously on the caller's thread: replays old journals, prepares,
  /// checks space and writability of every plugged-in copy, recovers old partial files, copies
  /// every item through partial files in verified batches, re-checks the card and decides the
  /// verdict. Emits every step; returns the summary it emitted last. Throws what run's stream ends
  /// with. Per-file and per-copy failures are outcomes in the summary, never thrown.
  RunSummary perform(const RunRequest& request, RunControl& control, const Emit& emit) const {
    return performRun(context_, request, control, emit);
  }

  /// Stops every run of this process and waits until their threads have ended (each commits
  /// what it had written first). For shutting down; also done when the process exits.
  static void stopAllRuns() { vessik::stopAllRuns(); }

  /// The dry run: prepares the request and works out what a run would do, emitting the report as
  /// the last event (plan). Creates, changes and deletes nothing; reads the disk only to ask
  /// whether a planned name on the first mounted copy is taken. Throws what prepare throws, after
  /// its events; cannot fail once preparation succeeded.
  PlanReport plan(const RunRequest& request, const Emit& emit) const {
    return planRun(context_, request, emit);
  }

  /// Items without a place take the place of the nearest item of the same calendar day (in
  /// timeZone, an Olson id; empty: the local zone) among those that had one before this call; the
  /// earliest listed wins a tie.
  static void fillPlaces(std::vector<Item>& items, std::string_view timeZone) {
    vessik::fillPlaces(items, timeZone);
  }
  /// One group per distinct groupKey, in the order keys first occur; items keep their order.
  static std::vector<std::vector<Item>> groupItems(const std::vector<Item>& items) {
    return vessik::groupItems(items);
  }
  /// For each mounted copy: the bytes of the items whose size is not among the sizes the copy
  /// still holds (a size-only test). Copies not mounted have no entry.
  static std::map<int, std::int64_t> neededBytes(const RunRequest& request,
                                                 const Prepared& prepared) {
    return vessik::neededBytes(request, prepared);
  }
  /// Missing clip numbers per camera profile, profiles in ascending name order; none for a phone.
  static std::vector<ClipGap> clipGaps(const RunRequest& request, const std::vector<Item>& items) {
    return vessik::clipGaps(request, items);
  }
  /// Files dated by modification time whose own folders receive no embedded-dated file. Pure.
  static std::optional<DateConflict> findDateConflict(const RunRequest& request,
                                                      const Prepared& prepared) {
    return vessik::findDateConflict(request, prepared);
  }
  /// Files whose camera clock looks never set, with the folder most other files go to. Pure.
  static std::optional<ClockConflict> findClockConflict(const RunRequest& request,
                                                        const Prepared& prepared) {
    return vessik::findClockConflict(request, prepared);
  }

  /// A drive's files (path relative to root, size; never a hash) and the folders taken whole,
  /// both depth first in plain string order, as the drive walk finds them. Never fails: what
  /// cannot be read is left out.
  using DriveListing = vessik::DriveListing;
  static DriveListing listDrive(const std::filesystem::path& root) {
    return vessik::listDrive(root);
  }

  /// Compares two drives (engine/mirror/mirror.hpp): lists both, pairs files by size and
  /// (quick) by name and size, fingerprints the rest (sampled, or full hashes when thorough) and
  /// returns what each drive lacks of the other. Writes nothing but each drive's index. progress is
  /// called after each file read or looked up. Throws EngineError::sourceMissing (A asked first)
  /// before anything is read, EngineError::stopped when the control is stopped.
  MirrorPlan mirrorPlan(const Destination& a, const Destination& b, bool thorough,
                        RunControl& control,
                        const std::function<void(const MirrorProgress&)>& progress) const {
    return compareDrives(context_, a, b, thorough, control, progress);
  }

  /// Carries a mirror plan out (engine/mirror/mirror.hpp): the files missing on A from B,
  /// then those missing on B from A, each through the verified carry, recorded in the receiving
  /// drive's manifest and index every 300 files of a side, at the end of each direction and when
  /// stopped. A direction without files is skipped unexamined. Emits per file paused (when found
  /// paused), retry (0 to 3), file and progress, and copyDone at the end; returns the summary.
  /// Throws EngineError::sourceMissing (source drive asked first) when a direction with files
  /// starts on a missing drive, EngineError::stopped between files, and any error of the journal
  /// folder, a target folder, a carry or a manifest write, leaving the journal for a recovery.
  MirrorSummary mirror(const MirrorPlan& plan, const std::string& jobId, std::int64_t chunkSize,
                       RunControl& control, const Emit& events) const {
    return mirrorDrives(context_, plan, jobId, chunkSize, control, events);
  }

  /// How far two backup copies are out of step, from their manifests' entries still on disk
  /// (engine/mirror/mirror.hpp): distinct contents only on one side, and their bytes. nullopt when
  /// either drive is not mounted. Reads no file content; never fails.
  std::optional<ParityReport> parity(const Destination& a, const Destination& b) const {
    return parityOf(context_, a, b);
  }

  /// Copies to `to` every verified file of `from` that `to` lacks by content
  /// (engine/mirror/mirror.hpp), after replaying and recovering earlier jobs' journals on the
  /// drives present, each through the verified carry at the path from's manifest gives it (a taken
  /// name gets _2, _3...). to's manifest is written every 64 files or 30 seconds, at the end and
  /// when stopped; the journal keeps what was placed in between. Emits per file paused, retry, file
  /// and progress, then copyDone and summary. A missing drive is announced (error; waitingForDrive
  /// first for `to`) and thrown: EngineError::sourceMissing for `from`, noDestinations for `to`.
  /// Throws EngineError::stopped between files (no summary) and platform errors without an event.
  /// profile is accepted and not consulted.
  RunSummary fill(const Destination& from, const Destination& to, const CameraProfile& profile,
                  const std::string& jobId, std::int64_t chunkSize, RunControl& control,
                  const Emit& events) const {
    return fillCopy(context_, from, to, profile, jobId, chunkSize, control, events);
  }

  /// The media count and folder layout of an existing backup folder (engine/backup/camera/
  /// archive_scan.hpp); nothing when the copy's drive is not mounted or the folder holds no media
  /// file. Reads only and never fails; may take long on a big drive, so call it off the main
  /// thread.
  std::optional<ArchiveScan> scanArchive(const Destination& destination) const {
    return vessik::scanArchive(volumes(), destination);
  }

 private:
  const EngineContext context_;
};

}  // namespace vessik
