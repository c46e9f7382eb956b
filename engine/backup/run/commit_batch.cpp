// Committing a batch of written copies: synced with one full sync per copy, read back, placed,
// and recorded in each copy's manifest once for the whole batch.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

#include "engine/backup/run/run_context.hpp"
#include "engine/backup/store/file_tools.hpp"
#include "engine/core/log.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

// Calls work for every element at the same time: each on a thread of its own but the last, which
// runs on the caller's (as does any for which no thread can be made). Returns once all are done.
template <typename T, typename Work>
void eachAtOnce(std::vector<T>& items, const Work& work) {
  std::vector<std::thread> workers;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i + 1 == items.size()) {
      work(items[i]);
      continue;
    }
    try {
      workers.emplace_back([&work, &item = items[i]] { work(item); });
    } catch (const std::system_error&) {
      work(items[i]);
    }
  }
  for (std::thread& worker : workers) worker.join();
}

}  // namespace

bool RunContext::syncCopy(int copy, const std::vector<std::size_t>& writes) {
  try {
    // One sync of the copy's file system writes out every file of the batch on it, data and
    // names, and has the drive write out its cache: one wait for the drive, where a sync per
    // file waits once per file. It goes through the copy's first file of the batch, so that it
    // reports any write error since that file was opened. The last file's full sync then
    // finds nothing left to write. A failed sync is never tried again: a second one can report
    // success for data already lost.
    if (::syncfs(batch[writes.front()].writer.handle) != 0) {
      throw std::system_error(errno, std::generic_category(), "cannot sync");
    }
    fullSync(batch[writes.back()].writer.handle);
    for (std::size_t i : writes) {
      const int handle = std::exchange(batch[i].writer.handle, -1);
      if (::close(handle) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot close");
      }
    }
    return true;
  } catch (const std::exception& error) {
    logf("copy {} could not be synced: {}", copy, error.what());
    for (std::size_t i : writes) batch[i].writer.close();
    return false;
  }
}

void RunContext::markDriveLost(PendingWrite& write) {
  write.writer.close();
  setCheck(write.writer.dest.copy, write.item.rel, CopyCheck::driveLost);
  emitFile(write.writer.dest.copy, write.item.rel, write.sha, CopyCheck::driveLost);
}

RunContext::BatchCheck RunContext::flushAndReadBack() {
  const EngineHooks& hooks = context.hooks;
  // Each copy's writes in batch order; whether its sync is to fail is asked first, on this thread.
  std::map<int, std::vector<std::size_t>> byCopy;
  for (std::size_t i = 0; i < batch.size(); ++i) byCopy[batch[i].writer.dest.copy].push_back(i);
  std::map<int, bool> synced;
  for (const auto& [copy, writes] : byCopy)
    synced[copy] = !(hooks.failSync && hooks.failSync(copy));
  for (const PendingWrite& write : batch) {
    const int copy = write.writer.dest.copy;
    if (synced[copy] && hooks.corruptWrite && hooks.corruptWrite(write.item.rel, copy, 1)) {
      damageFirstByte(write.writer.partial);
    }
  }

  // Each disk on a thread of its own: its copies synced, then their files read back. Copies
  // sharing a disk are read one after the other: two streams on one disk only make it seek.
  struct Disk {
    std::vector<int> copies;
    std::set<int> failed;  // copies whose sync failed
  };
  std::map<std::string, Disk> byDisk;
  for (const auto& [copy, writes] : byCopy) {
    auto disk = prepared.diskIDs.find(copy);
    byDisk[disk != prepared.diskIDs.end() ? disk->second : "copy:" + std::to_string(copy)]
        .copies.push_back(copy);
  }
  std::vector<Disk> disks;
  for (auto& [id, disk] : byDisk) disks.push_back(std::move(disk));

  BatchCheck check;
  check.readBacks.resize(batch.size());
  eachAtOnce(disks, [&](Disk& disk) {
    std::vector<std::size_t> indices;
    std::vector<fs::path> files;
    for (int copy : disk.copies) {
      const std::vector<std::size_t>& writes = byCopy.at(copy);
      if (!synced.at(copy) || !syncCopy(copy, writes)) {
        for (std::size_t i : writes) batch[i].writer.close();
        disk.failed.insert(copy);
        continue;
      }
      for (std::size_t i : writes) {
        indices.push_back(i);
        files.push_back(batch[i].writer.partial);
      }
    }
    std::vector<std::string> hashes = sha256OfFiles(files, request.chunkSize, readAheadBytes);
    for (std::size_t k = 0; k < indices.size(); ++k) {
      check.readBacks[indices[k]] = std::move(hashes[k]);
    }
  });
  for (const Disk& disk : disks) check.unsynced.insert(disk.failed.begin(), disk.failed.end());
  return check;
}

void RunContext::writeManifest(int copy, const fs::path& root, std::vector<ManifestEntry> entries) {
  Manifest::appendEntries(withPreparedEntries(copy, std::move(entries)), root);
  manifestWritten.insert(copy);
}

std::vector<ManifestEntry> RunContext::withPreparedEntries(
    int copy, std::vector<ManifestEntry> entries) const {
  if (!manifestWritten.contains(copy)) {
    // Entries the copy was prepared with that its file may lack (an earlier job's, whose replay
    // could not write them) go in with the run's first write.
    auto prepared = this->prepared.manifests.find(copy);
    if (prepared != this->prepared.manifests.end()) {
      entries.insert(entries.begin(), prepared->second.entries.begin(),
                     prepared->second.entries.end());
    }
  }
  return entries;
}

void RunContext::commitPending() {
  if (batch.empty() && announced.empty()) {
    announced = std::exchange(announcedAhead, {});
    return;
  }
  const EngineHooks& hooks = context.hooks;
  if (!batch.empty() && hooks.syncBatch) hooks.syncBatch(static_cast<int>(batch.size()));

  BatchCheck check = flushAndReadBack();
  const std::set<int>& unsynced = check.unsynced;
  std::vector<std::optional<std::string>>& readBacks = check.readBacks;

  // Every file that matched at its first read-back is recorded under its final name in one save,
  // before any of them is moved there: a replay takes a record only once its file is there.
  std::vector<bool> noted(batch.size(), false);
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const PendingWrite& write = batch[i];
    if (!readBacks[i] || *readBacks[i] != write.sha) continue;
    state.journal.placed.push_back(
        JournalPlaced::make(write.writer.dest.url.string(),
                            entryFor(write.writer, write.item, write.sha, write.writer.target)));
    noted[i] = true;
  }
  // The following batch's partial names, listed ahead, go in the same save.
  if (journalUnsaved || std::find(noted.begin(), noted.end(), true) != noted.end()) {
    saveJournal();
  }

  std::set<int> placedCopies;
  std::set<std::string> placedItems;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    PendingWrite& write = batch[i];
    checkpoint(write.item.rel, Checkpoint::inCommit);
    const int copy = write.writer.dest.copy;
    if (unsynced.contains(copy)) {
      state.lost.insert(copy);
      markDriveLost(write);
      continue;
    }
    try {
      if (verifyAndPlace(write.writer, write.item, write.sha, write.readFrom, false,
                         std::move(readBacks[i]), noted[i])) {
        placedCopies.insert(copy);
        placedItems.insert(write.item.rel);
      }
    } catch (const std::exception& error) {
      logf("copy {} failed while placing {}: {}", copy, write.item.rel, error.what());
      state.lost.insert(copy);
      markDriveLost(write);
    }
  }

  // Every copy's manifest is written at the same time: each waits for its own drive's sync.
  struct ManifestWrite {
    int copy = 0;
    fs::path root;
    std::vector<ManifestEntry> entries;
    std::optional<std::string> error;
  };
  std::vector<ManifestWrite> manifestWrites;
  for (int copy : placedCopies) {
    auto dest = std::find_if(request.destinations.begin(), request.destinations.end(),
                             [copy](const Destination& d) { return d.copy == copy; });
    if (dest == request.destinations.end()) continue;
    manifestWrites.push_back(
        ManifestWrite{copy, dest->url, withPreparedEntries(copy, std::move(unrecorded[copy])), {}});
    unrecorded.erase(copy);
  }
  eachAtOnce(manifestWrites, [](ManifestWrite& write) {
    try {
      Manifest::appendEntries(write.entries, write.root);
    } catch (const std::exception& error) {
      write.error = error.what();
    }
  });
  std::set<std::string> writtenRoots;
  for (const ManifestWrite& write : manifestWrites) {
    if (write.error) {
      // The files stay placed and their journal records stay, so a later run's replay records
      // them; this run no longer counts on the copy.
      logf("could not write the manifest of copy {}: {}", write.copy, *write.error);
      state.lost.insert(write.copy);
      continue;
    }
    manifestWritten.insert(write.copy);
    writtenRoots.insert(write.root.string());
  }
  auto& placed = state.journal.placed;
  placed.erase(std::remove_if(placed.begin(), placed.end(),
                              [&](const JournalPlaced& record) {
                                return writtenRoots.contains(record.copyRoot);
                              }),
               placed.end());
  // Names announced for writes that never began: no file was made under them.
  for (const std::string& partial : announced) unlist(partial);
  announced = std::exchange(announcedAhead, {});
  // Written by the next save (or at the run's end): until then the saved journal still vouches for
  // the batch's files, which replay finds already in their manifests.
  journalTrimmed = true;
  // An item counts once, however many of its copies were placed.
  std::set<std::string> counted;
  for (const PendingWrite& write : batch) {
    const std::string& rel = write.item.rel;
    if (!placedItems.contains(rel) && !earlyVerified.contains(rel)) continue;
    if (!counted.insert(rel).second) continue;
    ++state.copied;
    state.bytesCopied += write.item.size;
  }
  for (const PendingWrite& write : batch) earlyVerified.erase(write.item.rel);

  batch.clear();
  batchBytes = 0;
  for (const fs::path& file : tempFiles) ::unlink(file.c_str());
  tempFiles.clear();
}

}  // namespace vessik
