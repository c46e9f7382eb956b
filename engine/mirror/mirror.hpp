#pragma once
// The drive mirror and the copy fill: comparing two drives, carrying what each lacks of the
// other, how far two backup copies are out of step, and filling one copy from another.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/backup/records/camera_profile.hpp"
#include "engine/backup/records/destination.hpp"
#include "engine/backup/records/engine_context.hpp"
#include "engine/backup/records/run_summary.hpp"
#include "engine/mirror/mirror_plan.hpp"
#include "engine/mirror/mirror_progress.hpp"
#include "engine/mirror/mirror_summary.hpp"
#include "engine/mirror/parity_report.hpp"

namespace vessik {

class RunControl;

/// Compares two drives: lists both, pairs files by size and (quick) by name and size,
/// fingerprints the rest (sampled, or full hashes when thorough) and returns what each drive lacks
/// of the other. Writes nothing but each drive's index. progress is called after each file read or
/// looked up. The plan's drives carry the volume identity found as the comparison began when they
/// came without one. Throws EngineError::sourceMissing (A asked first) before anything is read,
/// EngineError::stopped when the control is stopped.
MirrorPlan compareDrives(const EngineContext& context, const Destination& a, const Destination& b,
                         bool thorough, RunControl& control,
                         const std::function<void(const MirrorProgress&)>& progress);

/// Carries a mirror plan out: the files missing on A from B, then those missing on B from A, each
/// through the verified carry, recorded in the receiving drive's manifest and index every 300
/// files of a side, at the end of each direction and when stopped. A direction without files is
/// skipped unexamined. Both drives of every direction with files are held (on the plan's volumes)
/// before either direction starts, read from and written to through those holds, and checked
/// before each direction, each batch and the summary. Emits per file paused (when found paused),
/// retry (0 to 3), file and progress, and copyDone at the end; returns the summary. Throws
/// EngineError::sourceMissing naming the drive (source asked first) when a drive of a direction
/// with files is missing or not on its volume as the job starts, or is found no longer at its path
/// (another drive in its place) at any of those checks: the direction fails there,
/// EngineError::stopped between files, and any error of the journal folder, a target folder, a
/// carry or a manifest write, leaving the journal for a recovery.
MirrorSummary mirrorDrives(const EngineContext& context, const MirrorPlan& plan,
                           const std::string& jobId, std::int64_t chunkSize, RunControl& control,
                           const Emit& events);

/// How far two backup copies are out of step, from their manifests' entries still on disk:
/// distinct contents only on one side, and their bytes. nullopt when either drive is not mounted.
/// Reads no file content; never fails.
std::optional<ParityReport> parityOf(const EngineContext& context, const Destination& a,
                                     const Destination& b);

/// Copies to `to` every verified file of `from` that `to` lacks by content, after replaying and
/// recovering earlier jobs' journals on the drives present, each through the verified carry at the
/// path from's manifest gives it (a taken name gets _2, _3...). to's manifest is written every 64
/// files or 30 seconds, at the end and when stopped; the journal keeps what was placed in between.
/// Emits per file paused, retry, file and progress, then copyDone and summary. A missing drive is
/// announced (error; waitingForDrive first for `to`) and thrown: EngineError::sourceMissing for
/// `from`, noDestinations for `to`; the same for `to` when its drive is found no longer at its path
/// before a batch is placed, a manifest write or the summary (it is written to through its root
/// held open, never through a folder left in its place). Throws EngineError::stopped between files
/// (no summary) and platform errors without an event. profile is accepted and not consulted.
RunSummary fillCopy(const EngineContext& context, const Destination& from, const Destination& to,
                    const CameraProfile& profile, const std::string& jobId, std::int64_t chunkSize,
                    RunControl& control, const Emit& events);

}  // namespace vessik
