#include "engine/tidy/apply.hpp"

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "engine/backup/camera/file_names.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/job_id.hpp"
#include "engine/backup/sources/held_drive.hpp"
#include "engine/backup/store/file_identity.hpp"
#include "engine/backup/store/folder_entries.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/anchored_folder.hpp"
#include "engine/core/beneath.hpp"
#include "engine/core/log.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/tidy/stored_paths.hpp"
#include "engine/tidy/tidy_drive.hpp"
#include "engine/tidy/tidy_file_ops.hpp"

namespace vessik::Tidy {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t headroom = 64 << 20;
constexpr std::int64_t logBytesPerMove = 400;
constexpr std::size_t manifestBatch = 500;
// Moves per check of a drive without an identity by its files.
constexpr std::size_t scannedBatch = 50;

void report(const TidyContext& context, TidyProgress value) {
  if (context.progress) context.progress(value);
}

/// folder, or its nearest parent that exists.
fs::path nearestFolder(const fs::path& folder) {
  fs::path at = folder;
  std::error_code error;
  while (!fs::exists(at, error) && at.has_relative_path()) at = at.parent_path();
  return at;
}

/// Whether target's missing folders may be made in nearest, its nearest standing folder: always for
/// a target outside the removable roots; for one below a root only when nearest lies below that
/// root on a drive mounted there. The root itself, the folders above it and a mount point folder
/// its drive has left lie on the computer's own disk: a drive that is not there gets nothing.
bool mayMakeTargetIn(const fs::path& nearest, const fs::path& target, const MountRoots& mounts) {
  const std::optional<fs::path> root = mounts.rootHolding(target);
  if (!root) return true;
  return mounts.rootHolding(nearest) == root && mounts.isOnMountedDrive(nearest);
}

/// Whether held is the folder the plan was made from by its numbers (when the plan knows them);
/// its drive's identity is TidyDrive's to tell.
bool isScannedFolder(const AnchoredFolder& held, const TidyPlan& plan) {
  if (!plan.sourceId) return true;
  return held.device() == plan.sourceId->device && held.inode() == plan.sourceId->inode;
}

/// The identity the scan saw the plan's source drive with; none when unknown.
std::optional<std::string> scannedVolume(const TidyPlan& plan) {
  return plan.sourceId ? plan.sourceId->volume : std::nullopt;
}

TidySummary summaryOf(const TidyPlan& plan) {
  TidySummary summary;
  summary.mode = plan.mode;
  summary.numbered = plan.numberedMoves();
  summary.undated = plan.undatedMoves();
  summary.alreadyThere = static_cast<int>(plan.alreadyThere.size());
  summary.skipped = plan.skipped;
  summary.target = plan.target;
  return summary;
}

/// The entries of the files copied into the target that its manifest does not list yet, written
/// every manifestBatch files and before the tidy ends.
class PendingEntries {
 public:
  explicit PendingEntries(const AnchoredFolder& target) : target_(target) {}

  void add(ManifestEntry entry) { entries_.push_back(std::move(entry)); }
  void writeIfDue() {
    if (entries_.size() >= due_) write();
  }
  /// Writes them while the target is still there; true when none is left unwritten. A write that
  /// did not end written (stopped while another writer held the manifest, refused by the drive)
  /// keeps them for the next one: a later write of only the files after them would leave them
  /// unlisted.
  bool write() {
    if (entries_.empty()) return true;
    if (!target_.stillThere()) return false;
    try {
      Manifest::appendEntries(entries_, target_.handlePath());
      entries_.clear();
    } catch (const std::exception&) {
      // The copies stand verified on disk; only their record waits.
    }
    due_ = entries_.size() + manifestBatch;
    return entries_.empty();
  }

 private:
  const AnchoredFolder& target_;
  std::vector<ManifestEntry> entries_;
  std::size_t due_ = manifestBatch;
};

/// The manifest entry of a verified file of the target with the given digest.
ManifestEntry entryFor(const TidyMove& move, const std::string& digest, const fs::path& source,
                       const std::string& runId) {
  ManifestEntry entry;
  entry.sha256 = digest;
  entry.path = move.to;
  entry.size = move.size;  // the file's size on both sides, checked before
  entry.captureDate = move.date ? *move.date : fileModificationDate(source);
  entry.camera = move.camera.value_or("");
  entry.runId = runId;
  entry.originalName = std::string(lastPathComponent(move.from));
  return entry;
}

/// The target's manifest, as far as telling whether it lists a file: read when first asked.
class Listed {
 public:
  explicit Listed(const AnchoredFolder& target) : target_(target) {}

  bool lists(const std::string& path, std::int64_t size) {
    if (!keys_) {
      keys_.emplace();
      for (const auto& entry : Manifest::load(target_.handlePath()).entries) {
        keys_->insert(key(entry.path, entry.size));
      }
    }
    return keys_->contains(key(path, size));
  }
  void add(const std::string& path, std::int64_t size) {
    if (keys_) keys_->insert(key(path, size));
  }

 private:
  static std::string key(const std::string& path, std::int64_t size) {
    return path + "\n" + std::to_string(size);
  }
  const AnchoredFolder& target_;
  std::optional<std::set<std::string>> keys_;
};

TidyFile describedBy(const TidyMove& move) {
  TidyFile described;
  described.rel = move.from;
  described.size = move.size;
  described.date = move.date;
  described.sha256 = move.sha256;
  return described;
}

// The target is written to through its folder held open: a drive that goes takes what is written
// with it, and a folder left in its place gets nothing.
TidySummary applyCopy(const TidyPlan& plan, const TidyDrive& drive,
                      const std::optional<TidyDrive>& sourceDrive, TidyContext& context) {
  const AnchoredFolder& target = drive.folder();
  // Both drives before each file: a source swapped for another drive gives nothing to copy.
  const auto checkDrives = [&] {
    drive.check();
    if (sourceDrive) sourceDrive->check();
  };
  // A source without an identity is told by its files instead, batch by batch.
  const auto checkSourceFiles = [&](std::size_t first) {
    if (sourceDrive) sourceDrive->checkFiles(plan.moves, first, scannedBatch, plan.scannedDates);
  };
  TidySummary summary = summaryOf(plan);
  const std::string runId = makeJobId();
  PendingEntries pending(target);
  std::int64_t bytesDone = 0;
  const std::int64_t bytesTotal = plan.bytesToMove();
  const int total = static_cast<int>(plan.moves.size());
  const auto checkpoint = [&] {
    try {
      context.control.checkpoint();
    } catch (...) {
      pending.write();
      throw;
    }
  };

  // A file whose bytes already lie at its place in the target (one a tidy cut short placed) is
  // recorded there when the manifest lacks it: the manifest lists every verified file the tidy
  // leaves in the target, whatever became of an earlier attempt.
  Listed listed(target);
  const auto recordFound = [&](const TidyMove& move, const std::string& digest,
                               const fs::path& source) {
    if (listed.lists(move.to, move.size)) return;
    pending.add(entryFor(move, digest, source, runId));
    listed.add(move.to, move.size);
  };
  for (const TidyMove& twin : plan.alreadyThereAt) {
    auto source = joinInside(plan.source, twin.from);
    auto destination = joinInside(target.handlePath(), twin.to);
    if (!source || !destination || listed.lists(twin.to, twin.size)) continue;
    checkpoint();
    checkDrives();
    removeDeadPartials(*destination);
    if (fileSize(*destination) != twin.size) continue;
    if (auto digest = sameContentDigest(*destination, describedBy(twin), plan.source)) {
      recordFound(twin, *digest, *source);
    }
    pending.writeIfDue();
  }

  for (int i = 0; i < total; ++i) {
    const TidyMove& move = plan.moves[i];
    checkpoint();
    checkDrives();
    if (i % scannedBatch == 0) checkSourceFiles(static_cast<std::size_t>(i));
    auto source = joinInside(plan.source, move.from);
    auto destination = joinInside(target.handlePath(), move.to);
    if (!source || !destination) {
      summary.failed[move.from] = "not inside the folder";
      continue;
    }
    if (!itemExists(*source) || fileSize(*source) != move.size) {
      summary.failed[move.from] = "changed since the plan";
      continue;
    }
    if (itemExists(*destination)) {
      removeDeadPartials(*destination);
      std::optional<std::string> digest;
      if (fileSize(*destination) == move.size) {
        digest = sameContentDigest(*destination, describedBy(move), plan.source);
      }
      if (digest) {
        ++summary.placed;
        recordFound(move, *digest, *source);
      } else {
        summary.failed[move.from] =
            "a different file took the name " + std::string(lastPathComponent(move.to));
      }
      continue;
    }
    try {
      std::string digest = copyVerified(*source, *destination, context.control);
      drive.check();
      if (move.sha256 && *move.sha256 != digest) {
        summary.failed[move.from] = "didn't match after 3 tries";
      } else {
        pending.add(entryFor(move, digest, *source, runId));
        listed.add(move.to, move.size);
        ++summary.placed;
      }
    } catch (const TidyError& error) {
      if (error.kind() != TidyError::Case::stopped) throw;
      pending.write();
      throw TidyError::stopped();
    } catch (const EngineError& error) {
      if (error.kind() != EngineError::Case::stopped) throw;
      pending.write();
      throw TidyError::stopped();
    } catch (const LinkOnTheWay& link) {
      // A folder of the target that is a link: this file is not placed, the others go on.
      summary.failed[move.from] = linkRefusal(link.link(), target.path().filename().string());
    } catch (const std::exception&) {
      checkDrives();  // a drive that went fails the tidy, not each file
      summary.failed[move.from] = "didn't match after 3 tries";
    }
    bytesDone += move.size;
    pending.writeIfDue();
    report(context, TidyProgress{TidyProgress::Phase::placing, i + 1, total, bytesDone, bytesTotal,
                                 move.from, move.to});
  }
  drive.check();
  // The last write ended by the stop (another writer held the manifest) ends the tidy as a stop,
  // not as done: its copies stand verified, and the next tidy records them where they are.
  if (!pending.write() && context.control.stopped()) throw EngineError::stopped();
  return summary;
}

// As applyCopy, the folder is reached through its handle; the move log and stored paths too.
TidySummary applyInPlace(const TidyPlan& plan, const TidyDrive& drive, TidyContext& context) {
  const AnchoredFolder& target = drive.folder();
  const fs::path root = target.handlePath();
  TidySummary summary = summaryOf(plan);

  // Before the log is read for writing (an unreadable one is set aside): a drive without an
  // identity must still hold the files scanned.
  drive.checkFiles(plan.moves, 0, scannedBatch, plan.scannedDates);
  MoveLog log = MoveLog::loadForWriting(root);
  MoveRun run;
  run.id = makeJobId();
  run.date = Date::now();
  run.scope = plan.scope;
  run.moves = plan.moves;
  run.newFolders = plan.newFolders;
  log.runs.push_back(run);
  // Before any file moves: whatever happens next, undo finds every planned move here.
  drive.check();
  MoveLog::save(log, root);

  const int total = static_cast<int>(plan.moves.size());
  for (int i = 0; i < total; ++i) {
    const TidyMove& move = plan.moves[i];
    context.control.checkpoint();
    drive.check();
    if (i > 0 && i % scannedBatch == 0) {
      drive.checkFiles(plan.moves, i, scannedBatch, plan.scannedDates);
    }
    if (auto reason =
            moveFile(root, move.from, move.to, move.size, target.path().filename().string())) {
      summary.failed[move.from] = *reason;
    } else {
      ++summary.placed;
    }
    if (i % 50 == 0 || i + 1 == total) {
      report(context,
             TidyProgress{TidyProgress::Phase::placing, i + 1, total, 0, 0, move.from, move.to});
    }
  }

  std::vector<std::string> froms;
  froms.reserve(plan.moves.size());
  for (const auto& move : plan.moves) froms.push_back(move.from);
  summary.removedFolders = removeEmptyFolders(root, froms, plan.scope);

  log.runs.back().removedFolders = summary.removedFolders;
  log.runs.back().finished = true;
  drive.check();
  MoveLog::save(log, root);

  std::map<std::string, std::string> moved;
  for (const auto& move : plan.moves) {
    if (!summary.failed.count(move.from)) moved.emplace(move.from, move.to);
  }
  // Every move the log holds, this run's and those of runs cut short before it: the manifest
  // follows them all before the tidy says it is done, and a manifest it cannot write fails it.
  rewritePaths(target.path(), moved, throughHeld(target, context.notesFolder), log, root);
  drive.check();
  summary.runId = run.id;
  return summary;
}

}  // namespace

std::int64_t roomNeeded(const TidyPlan& plan) {
  if (plan.mode == TidyMode::inPlace) {
    return headroom + logBytesPerMove * static_cast<std::int64_t>(plan.moves.size());
  }
  return headroom + plan.bytesToMove();
}

std::optional<std::string> targetVolumeOf(const fs::path& target, const VolumeInspector& volumes) {
  return volumes.volumeUUID(nearestFolder(target));
}

TidySummary apply(const TidyPlan& plan, TidyContext& context) {
  // Its waits for another writer's lock end at its stop.
  const ListeningToLockWaits listening(context.control);
  if (!itemExists(plan.source)) throw TidyError::sourceMissing();
  // Nothing on a card is ever changed: neither a tidy in place nor copies written onto it.
  if (isCameraCard(plan.target, context.mounts)) throw TidyError::cameraCard();
  const std::int64_t needed = roomNeeded(plan);
  // The nearest folder that stands is held, then checked to be on its drive, and the target made
  // through it: a drive that went leaves its mount point folder, which gets nothing.
  const fs::path nearest = nearestFolder(plan.target);
  if (!mayMakeTargetIn(nearest, plan.target, context.mounts)) throw TidyError::sourceMissing();
  const std::optional<AnchoredFolder> drive = holdDrive(nearest, context.volumes);
  if (!drive) throw TidyError::sourceMissing();
  // The drive the tidy began on, before anything is made on it: another brought up at the same
  // folder since (a drive of the same name swapped in while the source was read) gets nothing.
  const std::optional<std::string> targetVolume =
      plan.mode == TidyMode::inPlace ? scannedVolume(plan) : plan.targetVolume;
  const TidyDrive nearestDrive(*drive, context.volumes, targetVolume);
  // Room is asked of the drive before anything is made on it: a tidy it refuses leaves nothing.
  if (auto free = context.volumes.freeBytes(nearest); free && *free < needed) {
    throw TidyError::notEnoughSpace(needed, *free);
  }
  // The folders the target needs that are not there yet; until the tidy begins its work, a
  // refusal takes back the ones it made (only while they are still empty).
  std::vector<fs::path> made;
  for (fs::path folder = plan.target; folder != nearest && folder.has_relative_path();
       folder = folder.parent_path())
    made.push_back(folder);
  bool begun = false;
  const auto takeBack = [&] {
    if (begun) return;
    for (const fs::path& folder : made) {
      std::error_code ignored;
      fs::remove(drive->through(folder), ignored);  // an empty folder only
    }
  };
  struct AtExit {
    std::function<void()> run;
    ~AtExit() { run(); }
  } takeBackOnRefusal{takeBack};
  // Beneath the held folder with no link followed: a linked folder on the way makes nothing
  // elsewhere (LinkOnTheWay).
  if (const std::optional<fs::path> rel = drive->inside(plan.target)) {
    makeFoldersBelow(drive->handlePath(), rel->native());
  } else {
    fs::create_directories(plan.target);
  }
  if (auto free = context.volumes.freeBytes(plan.target); free && *free < needed) {
    throw TidyError::notEnoughSpace(needed, *free);
  }
  std::optional<AnchoredFolder> held = holdDrive(plan.target, context.volumes);
  if (!held) throw TidyError::sourceMissing();
  const AnchoredFolder target = std::move(*held);
  // Another folder at the scanned folder's path (one swapped in after the scan) is not the folder
  // the plan describes: nothing is moved or logged there. Another drive's top folder shows the same
  // numbers; its identity tells it apart (TidyDrive). The drive is told first: a folder on another
  // drive is named as that drive, not as one missing.
  if (plan.mode == TidyMode::inPlace) {
    const TidyDrive onTarget(target, context.volumes, scannedVolume(plan));
    if (!isScannedFolder(target, plan)) {
      logf("tidy finds another folder at {} than the one it scanned", plan.target.string());
      throw TidyError::sourceMissing();
    }
    begun = true;
    return applyInPlace(plan, onTarget, context);
  }
  std::optional<AnchoredFolder> source;
  std::optional<TidyDrive> sourceDrive;
  if (plan.sourceId) {
    source = holdDrive(plan.source, context.volumes);
    if (!source) throw TidyError::sourceMissing();
    sourceDrive.emplace(*source, context.volumes, scannedVolume(plan));
    if (!isScannedFolder(*source, plan)) {
      logf("tidy finds another folder at {} than the one it scanned", plan.source.string());
      throw TidyError::sourceMissing();
    }
  }
  const TidyDrive onTarget(target, context.volumes, nearestDrive.volume());
  begun = true;
  return applyCopy(plan, onTarget, sourceDrive, context);
}

}  // namespace vessik::Tidy
