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

std::set<int> RunContext::flushPending() {
  std::map<int, std::vector<PartialWriter*>> byCopy;
  for (PendingWrite& write : batch) byCopy[write.writer.dest.copy].push_back(&write.writer);

  const EngineHooks& hooks = context.hooks;
  std::set<int> failed;
  for (auto& [copy, writers] : byCopy) {
    bool synced = !(hooks.failSync && hooks.failSync(copy));
    if (synced) {
      try {
        // One sync of the copy's file system writes out every file of the batch on it, data and
        // names, and has the drive write out its cache: one wait for the drive, where a sync per
        // file waits once per file. It goes through the copy's first file of the batch, so that it
        // reports any write error since that file was opened. The last file's full sync then
        // finds nothing left to write. A failed sync is never tried again: a second one can report
        // success for data already lost.
        if (::syncfs(writers.front()->handle) != 0) {
          throw std::system_error(errno, std::generic_category(), "cannot sync");
        }
        fullSync(writers.back()->handle);
        for (PartialWriter* writer : writers) {
          const int handle = std::exchange(writer->handle, -1);
          if (::close(handle) != 0) {
            throw std::system_error(errno, std::generic_category(), "cannot close");
          }
        }
      } catch (const std::exception& error) {
        logf("copy {} could not be synced: {}", copy, error.what());
        synced = false;
      }
    }
    if (!synced) {
      failed.insert(copy);
      for (PartialWriter* writer : writers) writer->close();
    }
  }
  return failed;
}

void RunContext::markDriveLost(PendingWrite& write) {
  write.writer.close();
  setCheck(write.writer.dest.copy, write.item.rel, CopyCheck::driveLost);
  emitFile(write.writer.dest.copy, write.item.rel, write.sha, CopyCheck::driveLost);
}

std::vector<std::optional<std::string>> RunContext::readBackBatch(const std::set<int>& unsynced) {
  const EngineHooks& hooks = context.hooks;
  std::vector<std::optional<std::string>> hashes(batch.size());
  // Copies sharing a disk are read one after the other: two streams on one disk only make it seek.
  std::map<std::string, std::vector<std::size_t>> byDisk;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const PendingWrite& write = batch[i];
    const int copy = write.writer.dest.copy;
    if (unsynced.contains(copy)) continue;
    if (hooks.corruptWrite && hooks.corruptWrite(write.item.rel, copy, 1)) {
      damageFirstByte(write.writer.partial);
    }
    auto disk = prepared.diskIDs.find(copy);
    byDisk[disk != prepared.diskIDs.end() ? disk->second : "copy:" + std::to_string(copy)]
        .push_back(i);
  }
  const auto hashAll = [&](const std::vector<std::size_t>& indices) {
    std::vector<fs::path> files;
    files.reserve(indices.size());
    for (std::size_t i : indices) files.push_back(batch[i].writer.partial);
    std::vector<std::string> found = sha256OfFiles(files, request.chunkSize, readAheadBytes);
    for (std::size_t k = 0; k < indices.size(); ++k) hashes[indices[k]] = std::move(found[k]);
  };
  std::vector<std::thread> workers;
  for (auto it = byDisk.begin(); it != byDisk.end(); ++it) {
    if (std::next(it) == byDisk.end()) {
      hashAll(it->second);  // the last disk on this thread
      continue;
    }
    try {
      workers.emplace_back(hashAll, std::cref(it->second));
    } catch (const std::system_error&) {
      hashAll(it->second);
    }
  }
  for (std::thread& worker : workers) worker.join();
  return hashes;
}

void RunContext::writeManifest(int copy, const fs::path& root, std::vector<ManifestEntry> entries) {
  if (!manifestWritten.contains(copy)) {
    // Entries the copy was prepared with that its file may lack (an earlier job's, whose replay
    // could not write them) go in with the run's first write.
    auto prepared = this->prepared.manifests.find(copy);
    if (prepared != this->prepared.manifests.end()) {
      entries.insert(entries.begin(), prepared->second.entries.begin(),
                     prepared->second.entries.end());
    }
  }
  Manifest::appendEntries(entries, root);
  manifestWritten.insert(copy);
}

void RunContext::commitPending() {
  if (batch.empty() && announced.empty()) return;
  const EngineHooks& hooks = context.hooks;
  if (!batch.empty() && hooks.syncBatch) hooks.syncBatch(static_cast<int>(batch.size()));

  const std::set<int> unsynced = flushPending();
  std::vector<std::optional<std::string>> readBacks = readBackBatch(unsynced);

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
  if (std::find(noted.begin(), noted.end(), true) != noted.end()) {
    state.journal.save(context.journalDirectory);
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

  std::set<std::string> writtenRoots;
  for (int copy : placedCopies) {
    auto dest = std::find_if(request.destinations.begin(), request.destinations.end(),
                             [copy](const Destination& d) { return d.copy == copy; });
    if (dest == request.destinations.end()) continue;
    try {
      writeManifest(copy, dest->url, std::move(unrecorded[copy]));
      writtenRoots.insert(dest->url.string());
    } catch (const std::exception& error) {
      // The files stay placed and their journal records stay, so a later run's replay records
      // them; this run no longer counts on the copy.
      logf("could not write the manifest of copy {}: {}", copy, error.what());
      state.lost.insert(copy);
    }
    unrecorded.erase(copy);
  }
  auto& placed = state.journal.placed;
  placed.erase(std::remove_if(placed.begin(), placed.end(),
                              [&](const JournalPlaced& record) {
                                return writtenRoots.contains(record.copyRoot);
                              }),
               placed.end());
  // Names announced for writes that never began: no file was made under them.
  for (const std::string& partial : announced) unlist(partial);
  announced.clear();
  state.journal.save(context.journalDirectory);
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
