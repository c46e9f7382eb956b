// Carrying a mirror plan out: each drive receives the other's missing files, verified, and
// records them in its manifest and drive index.

#include <exception>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "engine/backup/camera/file_names.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/sources/held_drive.hpp"
#include "engine/backup/store/file_hashing.hpp"
#include "engine/backup/store/file_identity.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/backup/store/manifest_cache.hpp"
#include "engine/core/log.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/mirror/carry.hpp"
#include "engine/mirror/drive_index.hpp"
#include "engine/mirror/drive_lost.hpp"
#include "engine/mirror/manifest_batch.hpp"
#include "engine/mirror/mirror.hpp"
#include "engine/mirror/mirror_plan.hpp"
#include "engine/mirror/mirror_summary.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

struct Direction {
  const Destination& from;
  const Destination& to;
  const std::vector<MirrorFile>& files;
  int receiving;  // the number events and failed files give the receiving drive
  int source;
};

/// The receiving drive's records while one direction runs, read and written through the root the
/// job holds.
struct Receiver {
  Receiver(const CarryJob& job, const Destination& drive)
      : job(job),
        url(drive.url),
        manifest(url, job.reach(url), ManifestBatch::mirrorLimits),
        index(PackedDriveIndex::load(job.reach(url))) {}

  /// Only while the drive is still at its path (DriveGone otherwise): manifest first (its error
  /// is thrown), then the index (a cache: its errors are dropped), which before the direction's
  /// last write only when spaced enough from its last save.
  void write(bool last) {
    job.checkThere(url);
    manifest.write();
    if (!last && !indexSaves.spacedEnough()) return;
    const auto started = IndexSaveSpacing::Clock::now();
    PackedDriveIndex::write(manifest.root(), index);
    indexSaves.saved(started);
  }

  const CarryJob& job;
  fs::path url;
  ManifestBatch manifest;
  PackedDriveIndex index;
  IndexSaveSpacing indexSaves;
};

/// The source drive's manifest entries of the sizes carried, left packed where the manifest cache
/// holds them, found by path (the first entry of a path wins): a drive of a hundred thousand files
/// is not held again as one entry value per file.
class SourceEntries {
 public:
  SourceEntries(const fs::path& root, const std::vector<MirrorFile>& files) {
    std::unordered_set<std::int64_t> sizes;
    for (const MirrorFile& file : files) sizes.insert(file.size);
    parts_ = manifest_cache::sharedEntriesOfSizes(root, sizes);
    std::size_t count = 0;
    for (const auto& part : parts_) count += part.positions.size();
    byPath_.reserve(count);
    for (std::uint32_t p = 0; p < parts_.size(); ++p) {
      for (std::uint32_t position : parts_[p].positions) {
        byPath_.emplace(parts_[p].part->textsAt(position).path, Where{p, position});
      }
    }
  }

  std::optional<ManifestEntry> find(const std::string& path) const {
    auto it = byPath_.find(path);
    if (it == byPath_.end()) return std::nullopt;
    return parts_[it->second.part].part->entryAt(it->second.position);
  }

 private:
  struct Where {
    std::uint32_t part;
    std::uint32_t position;
  };
  std::vector<manifest_cache::SharedEntries> parts_;
  std::unordered_map<std::string_view, Where> byPath_;  // views into parts_
};

/// Whether target already holds the bytes the plan carries there: another job (a run, a fill)
/// that wrote to the drive while the mirror waited its turn may have placed the very file. The
/// hash wanted is the plan's, else the source manifest's, else the source's own. A name free or
/// holding other bytes is not.
bool alreadyThere(const fs::path& target, const fs::path& source, const MirrorFile& file,
                  const std::optional<ManifestEntry>& known, std::int64_t chunkSize,
                  const RunControl& control) {
  std::error_code error;
  if (!fs::is_regular_file(fs::symlink_status(target, error))) return false;
  const auto size = fs::file_size(target, error);
  if (error || static_cast<std::int64_t>(size) != file.size) return false;
  try {
    const std::string wanted = file.sha256 ? *file.sha256
                               : known     ? known->sha256
                                           : sha256OfFile(source, chunkSize, &control);
    return !wanted.empty() && sha256OfFile(target, chunkSize, &control) == wanted;
  } catch (const FileReadError&) {
    return false;  // unreadable here: the carry meets it and says so
  }
}

/// Lets go of the records' writer before they go.
struct RecordsGo {
  explicit RecordsGo(CarryJob& job) : job(job) {}
  RecordsGo(const RecordsGo&) = delete;
  RecordsGo& operator=(const RecordsGo&) = delete;
  ~RecordsGo() { job.recordBeforeWait({}); }
  CarryJob& job;
};

}  // namespace

MirrorSummary mirrorDrives(const EngineContext& context, const MirrorPlan& plan,
                           const std::string& jobId, std::int64_t chunkSize, RunControl& control,
                           const Emit& events) {
  // Its waits for another writer's lock end at its stop.
  const ListeningToLockWaits listening(control);
  const VolumeInspector& volumes = *context.volumes;
  CarryJob job(context, jobId, chunkSize, control, events);
  // An earlier job cut short (a mirror, a fill, a run) is finished first on the drives that are
  // here: what it placed goes into their manifests, then its partial files and journal go.
  JobJournal::replay(context.journalDirectory, volumes);
  JobJournal::recover(context.journalDirectory, jobId, volumes);
  job.begin(plan.bytesMissingOnA() + plan.bytesMissingOnB());

  MirrorSummary summary;
  const Direction directions[] = {
      {plan.b, plan.a, plan.missingOnA, 1, 2},
      {plan.a, plan.b, plan.missingOnB, 2, 1},
  };
  // Both drives of every direction with files are held before the first is carried, then checked:
  // each direction reads from and writes to the drives the comparison saw (as far as the identities
  // it recorded tell), never to one that took a path's place while the other direction ran.
  for (const Direction& d : directions) {
    if (d.files.empty()) continue;
    for (const Destination* drive : {&d.from, &d.to}) {
      if (job.holds(drive->url)) continue;
      std::optional<AnchoredFolder> held = holdDrive(drive->url, volumes, drive->volume);
      // Gone since the comparison, before a byte was copied: named as a drive gone later is.
      if (!held) throw mirrorDriveLost(*drive);
      job.hold(std::move(*held));
    }
  }
  // What an index save killed before its rename left on either drive goes now, not only when a
  // later mirror happens to rewrite that drive's index.
  for (const Destination* drive : {&plan.a, &plan.b}) {
    if (job.holds(drive->url)) DriveIndex::removeStaleTemporaries(job.reach(drive->url));
  }
  // Both drives of a direction there, else the job ends early: a drive that left is named, with
  // the code of one missing at the start; what is on the drives and not recorded there waits in
  // the journal.
  const auto bothThereOrEndEarly = [&job](const Direction& d) {
    for (const Destination* drive : {&d.from, &d.to}) {
      if (job.there(drive->url)) continue;
      job.endEarly();
      throw mirrorDriveLost(*drive);
    }
  };

  for (const Direction& d : directions) {
    if (d.files.empty()) continue;
    bothThereOrEndEarly(d);
    Receiver receiver(job, d.to);
    std::size_t pathBytes = 0;
    for (const MirrorFile& file : d.files) pathBytes += file.path.size();
    receiver.index.reserveMore(d.files.size(), pathBytes);
    const SourceEntries sourceEntries(d.from.url, d.files);
    int& copied = d.receiving == 1 ? summary.copiedToA : summary.copiedToB;

    // Whatever ends the direction early, files it placed are recorded while the drive is there
    // (the journal holds them otherwise). A simulated crash records nothing, as a dead process.
    auto recordBeforeLeaving = [&] {
      if (!receiver.manifest.pending() || !volumes.isMounted(d.to.url) || !job.there(d.to.url)) {
        return;
      }
      try {
        receiver.write(true);
        job.forgetPlaced(d.to.url);
      } catch (const std::exception& e) {
        logf("could not record the files the mirror placed on {}: {}", d.to.url.string(),
             job.inUserWords(e.what()));
      }
    };

    // Placed files are recorded in the manifest and the index, the manifest every 300 files (the
    // saved journal names them meanwhile).
    const CarryJob::Placed recordPlaced = [&](const CarryFile& file, const CarryPlaced& placed) {
      receiver.index.put(
          placed.relativePath,
          DriveIndex::Entry{placed.entry.size,
                            fileModificationDate(job.reach(placed.url)).secondsSince1970,
                            placed.sha256, std::nullopt});
      ++copied;
      summary.bytesCopied += file.size;
      if (receiver.manifest.add(placed.entry)) {
        receiver.write(false);
        job.forgetPlaced(d.to.url);
      }
      FileEvent event{d.receiving,   file.sourcePath,     placed.sha256,
                      CopyCheck::ok, placed.relativePath, d.source};
      events(EngineEvent::file(std::move(event)));
    };

    // A mirror paused for another job's turn records what it placed here before it waits: that
    // job then reads this drive's records with the mirror's files in them.
    job.recordBeforeWait([&] {
      if (!receiver.manifest.pending()) return;
      receiver.write(true);
      job.forgetPlaced(d.to.url);
    });
    const RecordsGo recordsGo{job};
    try {
      for (const MirrorFile& file : d.files) {
        // A plan can come from outside (a file, the tool): its paths must stay on their drives.
        auto source = joinInside(d.from.url, file.path);
        auto target = joinInside(d.to.url, file.path);
        if (!source || !target) {
          job.carryQueued(recordPlaced);
          job.openFile(file.path);
          logf("refused to mirror a file whose path leads off its drive: {}", file.path);
          job.refuse(file.path, d.receiving, d.source, file.size);
          continue;
        }
        // A paused job waits here, before the file is looked at: what another job places on the
        // drive meanwhile is then found below.
        job.openFile(file.path);
        // One partial name per batch: a plan naming a path twice gets a batch for each.
        if (job.queued(*target)) job.carryQueued(recordPlaced);
        const std::optional<ManifestEntry> known = sourceEntries.find(file.path);
        if (alreadyThere(job.reach(*target), job.reach(*source), file, known, chunkSize, control)) {
          logf("{} is on {} already with the same bytes; not copied again", file.path, d.to.label);
          continue;
        }
        const ManifestEntry* was = known ? &*known : nullptr;
        ManifestEntry record{std::string(),
                             std::string(),
                             0,
                             was ? was->captureDate : fileModificationDate(job.reach(*source)),
                             was ? was->camera : std::string(),
                             jobId,
                             was ? was->originalName : std::string(lastPathComponent(file.path)),
                             was ? was->fingerprint : std::nullopt};
        // Read through the held source: its bytes are the compared drive's.
        job.queue(
            CarryFile{job.reach(*source), *target, file.path, file.sha256, file.path, d.receiving,
                      d.source, false, d.to.url, file.size, std::move(record), d.from.url},
            recordPlaced);
      }
      job.carryQueued(recordPlaced);
      receiver.write(true);
      job.forgetPlaced(d.to.url);
    } catch (const EngineError& e) {
      if (e.kind() == EngineError::Case::simulatedCrash) throw;
      recordBeforeLeaving();
      job.endEarly();
      throw;
    } catch (const DriveGone& gone) {
      // What is on the drive and not recorded there waits in the journal.
      job.endEarly();
      throw mirrorDriveLost(gone.root() == d.from.url ? d.from : d.to);
    } catch (const std::system_error& error) {
      recordBeforeLeaving();
      job.endEarly();
      job.rethrowInUserWords(error);  // a manifest written through the drive's handle
    } catch (...) {
      recordBeforeLeaving();
      job.endEarly();
      throw;
    }
  }

  // The summary counts files only on drives still where the user will look for them.
  for (const Direction& d : directions) {
    if (!d.files.empty()) bothThereOrEndEarly(d);
  }
  summary.failed = job.failed();
  job.finish();
  return summary;
}

}  // namespace vessik
