// Carrying a mirror plan out: each drive receives the other's missing files, verified, and
// records them in its manifest and drive index.

#include <exception>
#include <unordered_map>

#include "engine/backup/camera/file_names.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/store/file_tools.hpp"
#include "engine/core/log.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/mirror/carry.hpp"
#include "engine/mirror/drive_index.hpp"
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

/// The receiving drive's records while one direction runs.
struct Receiver {
  Receiver(const Destination& drive)
      : manifest(drive.url, Manifest::load(drive.url), ManifestBatch::mirrorLimits),
        index(DriveIndex::load(drive.url)) {}

  /// Manifest first (its error is thrown), then the index (a cache: its errors are dropped).
  void write() {
    manifest.write();
    DriveIndex::write(manifest.root(), index);
  }

  ManifestBatch manifest;
  DriveIndex index;
};

/// The first entry of each path in the source drive's manifest.
std::unordered_map<std::string, ManifestEntry> entriesByPath(const fs::path& root) {
  std::unordered_map<std::string, ManifestEntry> byPath;
  for (auto& entry : Manifest::load(root).entries) byPath.emplace(entry.path, std::move(entry));
  return byPath;
}

}  // namespace

MirrorSummary mirrorDrives(const EngineContext& context, const MirrorPlan& plan,
                           const std::string& jobId, std::int64_t chunkSize, RunControl& control,
                           const Emit& events) {
  const VolumeInspector& volumes = *context.volumes;
  CarryJob job(context, jobId, chunkSize, control, events);
  job.begin(plan.bytesMissingOnA() + plan.bytesMissingOnB());

  MirrorSummary summary;
  const Direction directions[] = {
      {plan.b, plan.a, plan.missingOnA, 1, 2},
      {plan.a, plan.b, plan.missingOnB, 2, 1},
  };
  for (const Direction& d : directions) {
    if (d.files.empty()) continue;
    for (const Destination* drive : {&d.from, &d.to}) {
      if (!volumes.isMounted(drive->url)) throw EngineError::sourceMissing(drive->url.string());
    }
    Receiver receiver(d.to);
    const auto sourceEntries = entriesByPath(d.from.url);
    int& copied = d.receiving == 1 ? summary.copiedToA : summary.copiedToB;

    // Whatever ends the direction early, files it placed are recorded while the drive is there
    // (the journal holds them otherwise). A simulated crash records nothing, as a dead process.
    auto recordBeforeLeaving = [&] {
      if (!receiver.manifest.pending() || !volumes.isMounted(d.to.url)) return;
      try {
        receiver.write();
        job.forgetPlaced(d.to.url);
      } catch (const std::exception& e) {
        logf("could not record the files the mirror placed on {}: {}", d.to.url.string(), e.what());
      }
    };

    try {
      for (const MirrorFile& file : d.files) {
        job.openFile(file.path);
        // A plan can come from outside (a file, the tool): its paths must stay on their drives.
        auto source = joinInside(d.from.url, file.path);
        auto target = joinInside(d.to.url, file.path);
        if (!source || !target) {
          logf("refused to mirror a file whose path leads off its drive: {}", file.path);
          job.refuse(file.path, d.receiving, d.source);
          job.closeFile(file.size);
          continue;
        }
        fs::create_directories(target->parent_path());
        CarryFile carried{*source,   *target,     file.path, file.sha256,
                          file.path, d.receiving, d.source,  false};
        if (auto placed = job.carry(carried)) {
          auto known = sourceEntries.find(file.path);
          const ManifestEntry* was = known == sourceEntries.end() ? nullptr : &known->second;
          // The size placed: the listed one, but for a link listed by its own size.
          const std::int64_t size = fileSize(placed->url);
          ManifestEntry entry{placed->sha256,
                              placed->relativePath,
                              size,
                              was ? was->captureDate : fileModificationDate(*source),
                              was ? was->camera : std::string(),
                              jobId,
                              was ? was->originalName : std::string(lastPathComponent(file.path)),
                              was ? was->fingerprint : std::nullopt};
          receiver.index.entries[placed->relativePath] =
              DriveIndex::Entry{size, fileModificationDate(placed->url).secondsSince1970,
                                placed->sha256, std::nullopt};
          job.notePlaced(d.to.url, entry);
          ++copied;
          summary.bytesCopied += file.size;
          if (receiver.manifest.add(std::move(entry))) {
            receiver.write();
            job.forgetPlaced(d.to.url);
          }
          FileEvent event{d.receiving,          file.path, placed->sha256, CopyCheck::ok,
                          placed->relativePath, d.source};
          events(EngineEvent::file(std::move(event)));
        }
        job.closeFile(file.size);
        if (context.hooks.crashAfter && context.hooks.crashAfter(file.path)) {
          throw EngineError::simulatedCrash();
        }
      }
      receiver.write();
      job.forgetPlaced(d.to.url);
    } catch (const EngineError& e) {
      if (e.kind() == EngineError::Case::simulatedCrash) throw;
      recordBeforeLeaving();
      job.endEarly();
      throw;
    } catch (...) {
      recordBeforeLeaving();
      job.endEarly();
      throw;
    }
  }

  summary.failed = job.failed();
  job.finish();
  return summary;
}

}  // namespace vessik
