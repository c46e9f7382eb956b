// Filling a lagging copy: every verified file of one copy whose content the other lacks is carried
// over, verified, and recorded in the receiving copy's manifest.

#include <fmt/format.h>
#include <sys/stat.h>

#include <exception>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "engine/backup/camera/file_names.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/sources/held_drive.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/backup/store/manifest_cache.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/log.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/mirror/carry.hpp"
#include "engine/mirror/drive_lost.hpp"
#include "engine/mirror/entries_on_disk.hpp"
#include "engine/mirror/manifest_batch.hpp"
#include "engine/mirror/mirror.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

bool somethingAt(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

/// The first of name, stem_2.ext, stem_3.ext... in folder under which neither a file nor a
/// partial file lies (a stray partial may still be some job's work in progress), nor a file of
/// the coming batch is headed.
std::string freeName(const fs::path& folder, std::string_view name, const CarryJob& job) {
  const FileNameParts parts = splitFileName(name);
  std::string candidate = fittedName(parts.stem, "", parts.ext);
  for (long long k = 2;; ++k) {
    const fs::path file = folder / candidate;
    const fs::path there = job.reach(file);
    if (!somethingAt(there) && !somethingAt(partialPathFor(there)) && !job.queued(file)) {
      return candidate;
    }
    candidate = fittedName(parts.stem, fmt::format("_{}", k), parts.ext);
  }
}

/// A manifest file that is there but cannot be read: the fill then knows none of its records.
bool unreadableManifest(const fs::path& root) {
  if (!somethingAt(Manifest::fileURL(root))) return false;
  const auto held = manifest_cache::held(root, root);
  return !held || !held->readable;
}

/// Announces that the receiving copy's drive is not there and throws noDestinations: error as
/// given, or the words of a copy that went mid-job.
[[noreturn]] void throwCopyMissing(const Destination& to, const Emit& events,
                                   const EngineError& error = EngineError::noDestinations()) {
  events(EngineEvent::waitingForDrive(DriveEvent{to.copy, to.label}));
  events(EngineEvent::error(ErrorEvent{error.code(), error.message()}));
  throw error;
}

std::string diskOf(const VolumeInspector& volumes, const Destination& copy) {
  return volumes.deviceID(copy.url).value_or("copy:" + std::to_string(copy.copy));
}

}  // namespace

RunSummary fillCopy(const EngineContext& context, const Destination& from, const Destination& to,
                    const CameraProfile& /*profile*/, const std::string& jobId,
                    std::int64_t chunkSize, RunControl& control, const Emit& events) {
  // Its waits for another writer's lock end at its stop.
  const ListeningToLockWaits listening(control);
  const VolumeInspector& volumes = *context.volumes;
  if (!volumes.isMounted(from.url)) {
    const EngineError error = fillSourceLost(from);
    events(EngineEvent::error(ErrorEvent{error.code(), error.message()}));
    throw error;
  }
  // Held before it is checked, and kept held: a drive pulled after a check by path would leave
  // the fill holding its mount point folder on the computer's disk.
  std::optional<AnchoredFolder> receiving = holdDrive(to.url, volumes, to.volume);
  if (!receiving) throwCopyMissing(to, events, fillCopyLost(to));
  const std::string fromDisk = diskOf(volumes, from);
  const std::string toDisk = diskOf(volumes, to);
  // Files an interrupted job placed count as present below.
  JobJournal::replay(context.journalDirectory, volumes);

  if (unreadableManifest(from.url)) {
    logf("the manifest of {} cannot be read: none of its files can be filled from it",
         from.url.string());
  }
  // Entries whose paths would lead off their drive are left out here, and logged.
  const EntriesOnDisk sourceEntries(from.url, nullptr);
  std::unordered_set<std::int64_t> sourceSizes;
  for (std::size_t i = 0; i < sourceEntries.size(); ++i)
    sourceSizes.insert(sourceEntries.sizeAt(i));
  std::vector<std::uint32_t> missing;  // positions in sourceEntries
  std::int64_t bytesTotal = 0;
  {
    // A content of another size than every source entry's is never looked for.
    const EntriesOnDisk present(to.url, &sourceSizes);
    std::unordered_set<std::string_view> presentHashes;
    presentHashes.reserve(present.size());
    for (std::size_t i = 0; i < present.size(); ++i) presentHashes.insert(present.shaAt(i));
    for (std::size_t i = 0; i < sourceEntries.size(); ++i) {
      if (presentHashes.contains(sourceEntries.shaAt(i))) continue;
      missing.push_back(static_cast<std::uint32_t>(i));
      bytesTotal += sourceEntries.sizeAt(i);
    }
  }

  CarryJob job(context, jobId, chunkSize, control, events);
  JobJournal::recover(context.journalDirectory, jobId, volumes);
  // Whatever takes its path's place from here, the carry and the manifest reach the copy.
  job.hold(std::move(*receiving));

  ManifestBatch manifest(to.url, job.reach(to.url), ManifestBatch::fillLimits);
  int copied = 0;
  std::int64_t bytesCopied = 0;
  job.begin(bytesTotal);

  // Only while the copy is still at its path (DriveGone otherwise).
  const auto writeManifest = [&] {
    job.checkThere(to.url);
    manifest.write();
    job.forgetPlaced(to.url);
  };
  auto recordBeforeLeaving = [&] {
    if (!manifest.pending() || !volumes.isMounted(to.url) || !job.there(to.url)) return;
    try {
      manifest.write();
      job.forgetPlaced(to.url);
    } catch (const std::exception& e) {
      logf("could not record the files the fill placed on {}: {}", to.url.string(),
           job.inUserWords(e.what()));
    }
  };

  // Placed files are recorded in the manifest, every 64 files or 30 seconds (the saved journal
  // names them meanwhile).
  const CarryJob::Placed recordPlaced = [&](const CarryFile& file, const CarryPlaced& placed) {
    ++copied;
    bytesCopied += file.size;
    if (manifest.add(placed.entry)) writeManifest();
    FileEvent event{to.copy,       file.sourcePath,     *file.expectedHash,
                    CopyCheck::ok, placed.relativePath, from.copy};
    events(EngineEvent::file(std::move(event)));
  };

  try {
    for (std::uint32_t position : missing) {
      const ManifestEntry made = sourceEntries.entryAt(position);
      const ManifestEntry* entry = &made;
      const std::string_view name = lastPathComponent(entry->path);
      const std::string folderPath =
          entry->path.substr(0, entry->path.size() - name.size() - (name == entry->path ? 0 : 1));
      auto source = joinInside(from.url, entry->path);
      auto folder =
          folderPath.empty() ? std::optional<fs::path>(to.url) : joinInside(to.url, folderPath);
      if (!source || !folder) {
        job.carryQueued(recordPlaced);
        job.openFile(entry->path);
        logf("refused to fill a file whose path leads off its copy: {}", entry->path);
        job.refuse(entry->path, to.copy, from.copy, entry->size);
        continue;
      }
      const std::string chosen = freeName(*folder, name, job);
      const std::string relative = folderPath.empty() ? chosen : folderPath + "/" + chosen;
      job.queue(CarryFile{*source, *folder / chosen, relative, entry->sha256, entry->path, to.copy,
                          from.copy, true, to.url, entry->size, *entry, from.url},
                recordPlaced);
    }
    job.carryQueued(recordPlaced);
    if (manifest.pending()) writeManifest();
    // The summary counts the copy's files only while it is where the user will look for them.
    job.checkThere(to.url);
  } catch (const EngineError& e) {
    if (e.kind() == EngineError::Case::simulatedCrash) throw;
    recordBeforeLeaving();
    job.endEarly();
    throw;
  } catch (const DriveGone&) {
    // A copy that went is announced as one missing at the start would be, in words that say it
    // went; what is on it and not recorded there waits in the journal.
    job.endEarly();
    throwCopyMissing(to, events, fillCopyLost(to));
  } catch (const std::system_error& error) {
    recordBeforeLeaving();
    job.endEarly();
    job.rethrowInUserWords(error);  // a manifest written through the copy's handle
  } catch (...) {
    recordBeforeLeaving();
    job.endEarly();
    throw;
  }
  job.finish();

  RunSummary summary;
  summary.jobId = jobId;
  summary.requiredCopies = 2;
  summary.media = static_cast<int>(sourceEntries.size());
  summary.bytes = bytesTotal;
  summary.copied = copied;
  summary.alreadyPresent = static_cast<int>(sourceEntries.size() - missing.size());
  summary.failed = job.failed();
  summary.verifiedCopies =
      summary.failed.empty() ? std::vector<int>{from.copy, to.copy} : std::vector<int>{from.copy};
  if (fromDisk == toDisk) summary.sameDiskGroups = {{from.copy, to.copy}};
  summary.cardUntouched = true;
  summary.bytesCopied = bytesCopied;
  summary.verdict =
      decideVerdict(true, summary.failed, {}, summary.verifiedCopies, summary.requiredCopies,
                    {{from.copy, fromDisk}, {to.copy, toDisk}});
  events(EngineEvent::summary(summary));
  return summary;
}

}  // namespace vessik
