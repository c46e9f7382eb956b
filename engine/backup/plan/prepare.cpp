// Preparing a run: the refusals, the copies' probe, the source's fingerprint and inventory, and
// what each plugged-in copy already holds.

#include <algorithm>
#include <exception>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/backup/camera/camera_preset.hpp"
#include "engine/backup/camera/clock_conflict.hpp"
#include "engine/backup/camera/file_names.hpp"
#include "engine/backup/plan/plan.hpp"
#include "engine/backup/plan/refusal.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/sources/folder_source.hpp"
#include "engine/backup/sources/held_drive.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/backup/store/manifest_cache.hpp"
#include "engine/core/joined_threads.hpp"
#include "engine/core/log.hpp"
#include "engine/core/owned_threads.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/core/text.hpp"

namespace fs = std::filesystem;

namespace vessik {

void refuse(const EngineError& error, const Emit& emit) {
  emit(EngineEvent::error(ErrorEvent{error.code(), replacingInvalidUtf8(error.message())}));
  throw error;
}

namespace {

// The shared entries whose files are still on the copy, the others left out; the number whose
// paths lead outside it. A long list is looked at in slices on threads of their own: on a drive
// not read from yet each look waits on the drive for its folder and its file's inode.
int keepThoseOnDisk(const fs::path& root, manifest_cache::SharedEntries& shared) {
  std::vector<std::uint32_t>& positions = shared.positions;
  std::vector<Manifest::OnDisk> found(positions.size());
  const auto look = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
      std::string_view path, sha;
      shared.part->keyAt(positions[k], path, sha);
      found[k] = Manifest::stillOnDisk(root, path, shared.part->sizeAt(positions[k]));
    }
  };
  constexpr std::size_t sliceLeast = 2048;
  constexpr std::size_t slicesMost = 3;
  const std::size_t slices = std::clamp<std::size_t>(positions.size() / sliceLeast, 1, slicesMost);
  std::vector<std::exception_ptr> failed(slices);
  partsAtOnce(slices, [&](std::size_t s) {
    try {
      look(positions.size() * s / slices, positions.size() * (s + 1) / slices);
    } catch (...) {
      failed[s] = std::current_exception();
    }
  });
  for (const std::exception_ptr& failure : failed) {
    if (failure) std::rethrow_exception(failure);
  }
  int outside = 0;
  std::size_t kept = 0;
  for (std::size_t k = 0; k < positions.size(); ++k) {
    if (found[k] == Manifest::OnDisk::outside) ++outside;
    if (found[k] == Manifest::OnDisk::there) positions[kept++] = positions[k];
  }
  positions.resize(kept);
  return outside;
}

std::string_view folderOf(std::string_view rel) {
  auto slash = rel.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : rel.substr(0, slash);
}

// What the inventory needs to date and place the files of one source.
struct Dating {
  const RunRequest& request;
  const CaptureDateProvider& dates;
  const FolderSource* folder;  // the provider is asked only for a plain folder's files
  std::set<std::string>& clockUnset;

  std::optional<fs::path> localFile(const std::string& rel) const {
    if (!folder) return std::nullopt;
    return joinInside(folder->root(), rel);
  }

  // Makes item of file, every field set anew: an item reused from the file before keeps only its
  // texts' room.
  void build(BackupItem& item, SourceFile&& file) const {
    const std::optional<fs::path> local = localFile(file.rel);

    std::optional<Date> captured = file.captureDate;
    if (!captured && local) captured = dates.captureDate(*local);

    item.date = captured ? *captured : request.fallbackDate.value_or(file.fileDate);
    if (CameraClock::looksUnset(item.date)) {
      clockUnset.insert(file.rel);
      if (request.clockDate) item.date = *request.clockDate;
    }
    item.dateSource = captured ? DateSource::embedded : DateSource::fileModified;

    FileNameParts parts = splitFileName(file.name);
    item.stem = std::move(parts.stem);
    item.ext = std::move(parts.ext);
    if (file.group) {
      item.groupKey = *file.group;
    } else {
      item.groupKey.clear();
      appendDerivedGroupKey(item.groupKey, file.rel, item.stem);
    }

    item.place = file.place;
    if (!item.place && local) item.place = dates.place(*local);

    item.rel = file.rel;
    item.size = file.size;
    item.file = std::move(file);
  }
};

// The folder with links resolved as far as it exists.
fs::path resolved(const fs::path& folder) {
  std::error_code ignored;
  fs::path real = fs::weakly_canonical(folder, ignored);
  return real.empty() ? folder.lexically_normal() : real;
}

bool isWithin(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

// No copy may be another copy's folder or lie inside one (its files would be counted as the
// other's, and written twice into one place), nor lie inside the card's folder.
void refuseOverlaps(const RunRequest& request, const MediaSource& source, const Emit& emit) {
  std::vector<std::pair<int, fs::path>> seen;
  const auto* folder = dynamic_cast<const FolderSource*>(&source);
  const std::optional<fs::path> card =
      folder ? std::optional<fs::path>(resolved(folder->root())) : std::nullopt;
  for (const Destination& destination : request.destinations) {
    const fs::path here = resolved(destination.url);
    if (card && isWithin(here, *card))
      refuse(EngineError::destinationOnCard(destination.copy), emit);
    for (const auto& [copy, there] : seen) {
      if (here == there) refuse(EngineError::sameFolder(destination.copy, copy), emit);
      if (isWithin(here, there)) refuse(EngineError::copyInsideCopy(destination.copy, copy), emit);
      if (isWithin(there, here)) refuse(EngineError::copyInsideCopy(copy, destination.copy), emit);
    }
    seen.emplace_back(destination.copy, here);
  }
}

}  // namespace

PreparedRun prepareRun(const EngineContext& context, const RunRequest& request, const Emit& emit,
                       PrepareScope scope) {
  const VolumeInspector& volumes = *context.volumes;

  // Files earlier jobs placed but never recorded count as present, before any replay writes them.
  std::map<std::string, Manifest> placed =
      JobJournal::collectPlaced(context.journalDirectory, volumes);

  PreparedRun prepared;
  std::shared_ptr<MediaSource> source = request.mediaSource();
  if (!source->isAvailable()) refuse(EngineError::sourceMissing(source->name()), emit);
  if (request.destinations.empty()) refuse(EngineError::noDestinations(), emit);

  const std::optional<std::string> sourceDisk = source->volumeKey(volumes);
  for (const auto& destination : request.destinations) {
    // A copy saved with its volume is there only on that volume: a folder standing at its path
    // without it (a mount point its drive has left) is not plugged in.
    const bool mounted = volumes.isMounted(destination.url) &&
                         isOnVolume(destination.url, volumes, destination.volume);
    prepared.mounted[destination.copy] = mounted;
    if (!mounted) continue;
    std::string disk =
        volumes.deviceID(destination.url).value_or("copy:" + std::to_string(destination.copy));
    if (sourceDisk && *sourceDisk == disk) {
      refuse(EngineError::destinationOnCard(destination.copy), emit);
    }
    prepared.diskIDs[destination.copy] = std::move(disk);
    // The drive planned against is the drive to write to: one swapped in at the folder before the
    // copies are held is not this copy.
    const std::optional<std::string> volume =
        destination.volume ? destination.volume : volumes.volumeUUID(destination.url);
    if (volume) prepared.volumes[destination.copy] = *volume;
  }

  refuseOverlaps(request, *source, emit);

  // Copies by identity; diskIDs iterates in ascending copy order, so each group comes out sorted.
  std::map<std::string, std::vector<int>> byDisk;
  for (const auto& [copy, disk] : prepared.diskIDs) byDisk[disk].push_back(copy);
  for (auto& [disk, copies] : byDisk) {
    if (copies.size() >= 2) prepared.sameDiskGroups.push_back(std::move(copies));
  }
  std::sort(prepared.sameDiskGroups.begin(), prepared.sameDiskGroups.end(),
            [](const auto& a, const auto& b) { return a.front() < b.front(); });

  PreflightEvent preflight;
  for (const auto& destination : request.destinations) {
    CopyStatus status{destination.copy, destination.label, CopyState::waiting, std::nullopt};
    if (prepared.mounted[destination.copy]) {
      status.state = CopyState::mounted;
      status.physicalDisk = prepared.diskIDs[destination.copy];
    }
    preflight.copies.push_back(std::move(status));
  }
  preflight.sameDiskGroups = prepared.sameDiskGroups;
  emit(EngineEvent::preflight(std::move(preflight)));
  for (const auto& destination : request.destinations) {
    if (!prepared.mounted[destination.copy]) {
      emit(EngineEvent::waitingForDrive(DriveEvent{destination.copy, destination.label}));
    }
  }

  // Each copy's manifest is read while the card is listed and dated (each takes about half a
  // second with an archive's manifest), into the cache the size filter below then reads.
  JoinedThreads warmers;
  for (const auto& destination : request.destinations) {
    if (!prepared.mounted[destination.copy] || placed.contains(destination.url.string())) continue;
    // None made: each is read when needed instead.
    if (!warmers.start([url = destination.url] { manifest_cache::warm(url); })) break;
  }

  // Only a provider that reads dates or places is handed each file's path.
  const Dating dating{request, *context.dates,
                      context.dates->readsDatesOrPlaces()
                          ? dynamic_cast<const FolderSource*>(source.get())
                          : nullptr,
                      prepared.clockUnset};
  // One item made of each media file in turn, its texts' room kept from file to file.
  BackupItem item;
  // Each listed file becomes an item as it is handed on, the listing never held whole.
  int listed = 0;
  const auto take = [&](SourceFile&& file) {
    ++listed;
    // A plan's answer is thrown away once the program leaves: it stops between files. A run
    // stops through its control instead.
    if (scope == PrepareScope::indexOnly && OwnedThreads::stopAsked()) throw EngineError::stopped();
    // What it leads to is not on the card: a copy of it would make a card "safe" that never held
    // it, and may carry any file of this computer onto a drive.
    if (file.leadsOutside) {
      logf("not carrying {}: the link leads outside the card", file.rel);
      prepared.linksOutside.push_back(std::move(file.rel));
      return;
    }
    if (file.size <= 0) {
      ++prepared.ignored;
      return;
    }
    // Such a name can be neither written on a copy nor recorded in a manifest, journal or event:
    // it is kept aside so that the run reports it as failed and never calls the card clear.
    if (!isValidUtf8(file.rel) || !isValidUtf8(file.name)) {
      std::string shown = replacingInvalidUtf8(file.rel);
      logf("cannot carry {}: its name is not valid UTF-8", shown);
      prepared.invalidNames.push_back(std::move(shown));
      return;
    }
    const CameraPreset& preset = request.profileForPath(file.rel).preset;
    // The file's folder and its name: its rel itself where the rel ends in that name.
    std::string_view folder = folderOf(file.rel);
    std::string joined;
    std::string_view path = file.name;
    if (!folder.empty()) {
      path = lastPathComponent(file.rel) == file.name
                 ? std::string_view(file.rel)
                 : std::string_view(joined = std::string(folder) + "/" + file.name);
    }
    if (preset.isIgnored(path)) {
      prepared.junk.push_back(file.rel);
      return;
    }
    switch (preset.kindOfName(file.name)) {
      case CameraPreset::Kind::helper:
        ++prepared.helpers;
        break;
      case CameraPreset::Kind::junk:
        prepared.junk.push_back(file.rel);
        break;
      case CameraPreset::Kind::media:
        dating.build(item, std::move(file));
        prepared.items.push_back(item);
        break;
    }
  };
  const int total = source->snapshotThenEach(
      [&](CardSnapshot before) {
        prepared.before = std::move(before);
        emit(EngineEvent::cardSnapshot(
            CardSnapshotEvent{prepared.before.count, prepared.before.listingHash}));
        // At most one item a listed file: the list is made once, never copied while it grows.
        prepared.items.reserve(static_cast<std::size_t>(std::max(prepared.before.count, 0)));
      },
      take);
  prepared.ignored += total - listed;
  prepared.items.shrink();
  fillPlaces(prepared.items, request.timeZone);

  emit(EngineEvent::inventory(
      InventoryEvent{total, static_cast<int>(prepared.items.size()), prepared.helpers,
                     static_cast<int>(prepared.junk.size()), prepared.ignored}));

  // Only entries of an item's size can meet an item: the others are neither made nor looked for
  // on the copy.
  std::unordered_set<std::int64_t> sizes;
  for (std::size_t i = 0; i < prepared.items.size(); ++i) sizes.insert(prepared.items.sizeAt(i));
  // Each copy's candidates, from its manifest as read above or from the journal, are looked for
  // on the copy at the same time as the others'.
  std::map<int, HeldFiles> held;
  warmers.join();
  {
    JoinedThreads readers;
    std::map<int, std::exception_ptr> failed;
    for (const auto& destination : request.destinations) {
      if (!prepared.mounted[destination.copy]) continue;
      HeldFiles& out = held[destination.copy];
      std::exception_ptr& failure = failed[destination.copy];
      auto found = placed.find(destination.url.string());
      const Manifest* journaled = found == placed.end() ? nullptr : &found->second;
      auto read = [&out, &failure, &sizes, journaled, url = destination.url] {
        try {
          if (journaled) {
            std::vector<ManifestEntry> candidates;
            for (const ManifestEntry& entry : journaled->entries) {
              if (sizes.contains(entry.size)) candidates.push_back(entry);
            }
            for (const ManifestEntry& entry : Manifest::entriesStillOnDisk(url, candidates)) {
              out.add(entry);
            }
            return;
          }
          // Left packed where the manifest cache holds them: a drive whose entries share the
          // card's sizes is not unpacked again here.
          int outside = 0;
          for (manifest_cache::SharedEntries& shared :
               manifest_cache::sharedEntriesOfSizes(url, sizes)) {
            outside += keepThoseOnDisk(url, shared);
            out.addShared(std::move(shared.part), shared.positions);
          }
          Manifest::logOutside(url, outside);
        } catch (...) {
          failure = std::current_exception();
        }
      };
      if (!readers.start(read)) read();
    }
    readers.join();
    for (const auto& [copy, failure] : failed) {
      if (failure) std::rethrow_exception(failure);
    }
  }
  for (const auto& destination : request.destinations) {
    if (!prepared.mounted[destination.copy]) continue;
    auto found = placed.find(destination.url.string());
    prepared.bySize[destination.copy] = std::move(held[destination.copy]);
    // The run's first write to the copy carries them: what the file holds is not kept again.
    if (scope == PrepareScope::withManifests && found != placed.end()) {
      prepared.manifests[destination.copy] = std::move(found->second);
    }
  }
  return prepared;
}

}  // namespace vessik
