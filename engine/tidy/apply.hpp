#pragma once
// Carrying a tidy plan out: verified copies into another folder, or logged moves in place that can
// be undone after any interruption; then the summary of what happened.

#include <filesystem>
#include <optional>

#include "engine/backup/records/run_control.hpp"
#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/core/mount_roots.hpp"
#include "engine/tidy/move_log.hpp"
#include "engine/tidy/tidy_error.hpp"
#include "engine/tidy/tidy_plan_records.hpp"

namespace vessik::Tidy {

/// What apply and undo need besides the plan: the pause and stop switch, the free-space question,
/// the mount table (to refuse changing a camera card), where the folder's collections file lives
/// (root/"Vessik Notes" when none), and the progress callback (called on this thread).
struct TidyContext {
  RunControl& control;
  const VolumeInspector& volumes;
  const MountRoots& mounts;
  std::optional<std::filesystem::path> notesFolder;
  TidyProgressFn progress;
};

/// The free bytes apply asks of the target's drive: 64 MiB, and the size of every move for a copy
/// or 400 bytes a move in place. What the screens show and hold the tidy to. Never fails.
std::int64_t roomNeeded(const TidyPlan& plan);

/// The identity of the drive target lies on now, or would be made on: that of its nearest folder
/// that stands; none when the inspector cannot tell. Taken when a tidy by copy begins, as the
/// plan's targetVolume. Never fails.
std::optional<std::string> targetVolumeOf(const std::filesystem::path& target,
                                          const VolumeInspector& volumes);

/// Carries plan out. Per-file problems are collected in the summary's `failed`.
/// Throws TidyError (sourceMissing, cameraCard when the target is any folder on a card, in both
/// modes, notEnoughSpace),
/// EngineError::stopped() for a stop between files, TidyError::stopped() for one inside a copy,
/// and the file system's error when the target cannot be made, the move log cannot be saved, a
/// move fails in the file system, or in place a manifest or the collections file cannot be brought
/// in line with the moves (rewritePaths; the next tidy or undo of the folder does it). In place,
/// the whole run is in the move log before the first file moves, so undo can take back whatever
/// happened. The target is held open from its preflight on (its nearest standing folder held and
/// found on its mounted drive before the target is made through it; TidyError::sourceMissing
/// otherwise) and every write goes through it; when it is found no longer at its path (before each
/// file, before a file counts, before the manifest, the move log and the summary) the tidy ends
/// with TidyError::sourceMissing and nothing is written to a folder left in its place. When
/// another drive stands there, of another identity than the plan's scan saw (for a copy's target:
/// than its targetVolume, or without one than the apply began on), the tidy ends with
/// TidyError::otherDrive before anything more is written to either drive, the target folder not
/// even made; the source of a copy is checked so too.
TidySummary apply(const TidyPlan& plan, TidyContext& context);

/// Takes back the newest in-place tidy of root that is not undone (finished or not): every file
/// of that run goes back where it was, removed folders come back, the run's new folders go when
/// empty, stored paths follow, and the run is marked undone. Throws TidyError::nothingToUndo()
/// when there is no such run (also for a missing or unreadable log), EngineError::stopped(), and
/// the file system's or the log's writing error (a manifest's or the collections file's too, the
/// run then staying open); held and checked as apply's target is
/// (TidyError::sourceMissing when root's drive goes, TidyError::otherDrive when another drive
/// takes its place).
TidySummary undo(const std::filesystem::path& root, TidyContext& context);

}  // namespace vessik::Tidy
