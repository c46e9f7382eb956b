// Committing a batch of written copies: synced with one full sync per copy, read back, placed,
// and recorded in each copy's manifest once for the whole batch.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <set>
#include <string_view>
#include <system_error>

#include "engine/backup/camera/file_names.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/run/run_context.hpp"
#include "engine/backup/store/file_tools.hpp"
#include "engine/backup/store/packed_entries.hpp"
#include "engine/core/log.hpp"
#include "engine/core/worker_thread.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

// The manifests are written during a run every few seconds, or sooner once the journal holds this
// many records (each journal save rewrites them all); never sooner after a write than ten times
// its length.
constexpr std::chrono::seconds manifestInterval{5};
constexpr std::size_t journalRecords = 1024;

// Calls work for every element at the same time: each on one of the helper threads (made when
// missing, kept for the next call) but the last, which runs on the caller's (as does any for which
// no thread could be made). Returns once all are done.
template <typename T, typename Work>
void eachAtOnce(std::vector<std::unique_ptr<WorkerThread>>& helpers, std::vector<T>& items,
                const Work& work) {
  if (items.empty()) return;
  const std::size_t handed = items.size() - 1;
  while (helpers.size() < handed) helpers.push_back(std::make_unique<WorkerThread>());
  struct AllDone {
    std::vector<std::unique_ptr<WorkerThread>>& helpers;
    std::size_t handed;
    ~AllDone() {
      for (std::size_t i = 0; i < handed; ++i) helpers[i]->wait();
    }
  } allDone{helpers, handed};
  for (std::size_t i = 0; i < handed; ++i) {
    helpers[i]->post([&work, &item = items[i]] { work(item); });
  }
  work(items.back());
}

// A key of what inFlightMayHold compares: the size with a hash, a fingerprint or a name.
std::uint64_t heldKey(std::int64_t size, char kind, std::string_view text) {
  std::uint64_t key = std::hash<std::string_view>{}(text);
  key ^=
      (static_cast<std::uint64_t>(size) + static_cast<unsigned char>(kind)) * 0x9E3779B97F4A7C15ULL;
  return key;
}

}  // namespace

bool RunContext::syncCopy(std::vector<PendingWrite>& batch, int copy,
                          const std::vector<std::size_t>& writes) {
  try {
    // One sync of the copy's file system writes out every file of the batch on it, data and
    // names, and has the drive write out its cache: one wait for the drive, where a sync per
    // file waits once per file. It goes through the copy's first file of the batch, so that it
    // reports any write error since that file was opened; a folder mounted inside the copy gets
    // its own. The last file's full sync then finds nothing left to write. A failed sync is
    // never tried again: a second one can report success for data already lost.
    // One handle per folder: the files of a folder live on its file system.
    std::vector<int> handles;
    std::set<fs::path> folders;
    for (std::size_t i : writes) {
      // Every byte is written: the date given now is the one the sync writes out.
      const PartialWriter& writer = batch[i].writer;
      giveModificationTime(writer.handle, writer.modified, writer.partial);
      if (folders.insert(writer.partial.parent_path()).second) handles.push_back(writer.handle);
    }
    syncFileSystems(handles, "copy " + std::to_string(copy));
    fullSync(batch[writes.back()].writer.handle);
    for (std::size_t i : writes) {
      batch[i].writer.own = identityOf(batch[i].writer.handle);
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

std::unique_ptr<RunContext::InFlight> RunContext::prepareCheck(std::vector<PendingWrite> writes) {
  const EngineHooks& hooks = context.hooks;
  auto flight = std::make_unique<InFlight>();
  flight->batch = std::move(writes);
  std::vector<PendingWrite>& batch = flight->batch;
  for (const PendingWrite& write : batch) {
    const BackupItem& item = write.item;
    flight->heldKeys.insert(heldKey(item.size, 'h', write.sha));
    flight->heldKeys.insert(heldKey(item.size, 'n', item.file.name));
    if (item.file.fingerprint) {
      flight->heldKeys.insert(heldKey(item.size, 'f', *item.file.fingerprint));
    } else {
      flight->heldKeys.insert(heldKey(item.size, 'u', item.file.name));
    }
  }
  // Each copy's writes in batch order; whether its sync is to fail is asked first, on this thread.
  for (std::size_t i = 0; i < batch.size(); ++i) {
    flight->byCopy[batch[i].writer.dest.copy].push_back(i);
  }
  for (const auto& [copy, writes] : flight->byCopy) {
    flight->synced[copy] = !(hooks.failSync && hooks.failSync(copy));
  }
  for (const PendingWrite& write : batch) {
    const int copy = write.writer.dest.copy;
    if (flight->synced[copy] && hooks.corruptWrite && hooks.corruptWrite(write.item.rel, copy, 1)) {
      damageFirstByte(onCopy(copy, write.writer.partial));
    }
  }
  // Copies sharing a disk are read one after the other: two streams on one disk only make it seek.
  std::map<std::string, std::vector<int>> byDisk;
  for (const auto& [copy, writes] : flight->byCopy) {
    auto disk = prepared.diskIDs.find(copy);
    byDisk[disk != prepared.diskIDs.end() ? disk->second : "copy:" + std::to_string(copy)]
        .push_back(copy);
  }
  for (auto& [id, copies] : byDisk) flight->disks.push_back(std::move(copies));
  flight->check.readBacks.resize(batch.size());
  return flight;
}

void RunContext::startCheck(InFlight& flight) {
  flight.unsyncedOn.assign(flight.disks.size(), {});
  for (std::size_t d = 0; d < flight.disks.size(); ++d) {
    if (checkers_.size() <= d) checkers_.push_back(std::make_unique<Checker>());
    Checker& checker = *checkers_[d];
    checker.thread.post([this, &flight, d, &checker] { checkDisk(flight, d, checker.hashing); });
  }
}

void RunContext::checkDisk(InFlight& flight, std::size_t d, FilesHashing& hashing) {
  std::vector<PendingWrite>& batch = flight.batch;
  // The read-back holds two chunks in all, whatever the number of disks: each disk reads its share
  // of a chunk at a time (a whole page at least) while the drive reads on ahead of it.
  const std::int64_t disks =
      std::max<std::int64_t>(1, static_cast<std::int64_t>(flight.disks.size()));
  const std::int64_t share = std::max<std::int64_t>(4096, request.chunkSize / disks / 4096 * 4096);
  // The disk's copies synced, then their files read back.
  std::vector<std::size_t> indices;
  std::vector<fs::path> files;
  for (int copy : flight.disks[d]) {
    const std::vector<std::size_t>& writes = flight.byCopy.at(copy);
    if (!flight.synced.at(copy) || !syncCopy(batch, copy, writes)) {
      for (std::size_t i : writes) batch[i].writer.close();
      flight.unsyncedOn[d].insert(copy);
      continue;
    }
    for (std::size_t i : writes) {
      indices.push_back(i);
      files.push_back(onCopy(copy, batch[i].writer.partial));
    }
  }
  std::vector<std::string> hashes =
      sha256OfFiles(files, share, readAheadBytes,
                    handles.readBackFiles / static_cast<std::size_t>(disks), hashing);
  for (std::size_t k = 0; k < indices.size(); ++k) {
    flight.check.readBacks[indices[k]] = std::move(hashes[k]);
  }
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
  startCommit();
  finishCommit();
}

void RunContext::startCommit() {
  finishCommit();  // one batch in flight at most
  handOver();
}

void RunContext::commitInTurn() {
  // The batch checked is placed while the one just written is synced and read back, and its files
  // are moved while the next one is copied, so that the drives are not left idle during the
  // journal save and the manifests, nor the run's thread during the moves.
  std::unique_ptr<InFlight> checked = takeChecked();
  handOver();
  if (checked) startPlacing(std::move(checked));
}

void RunContext::handOver() {
  // Every file of the batch made and written whole before it is synced.
  settleMade(false);
  settleWrites();
  // Names announced for writes that never began: no file was made under them.
  if (!announced.empty()) {
    std::erase_if(state.journal.partials,
                  [&](const std::string& partial) { return announced.contains(partial); });
    journalTrimmed = true;
  }
  announced.clear();
  announcedListing_ = 0;
  if (!announcedAhead.empty()) {
    announced = std::move(announcedAhead.front().names);
    announcedListing_ = announcedAhead.front().listing;
    announcedAhead.pop_front();
  }
  if (batch.empty()) return;
  const EngineHooks& hooks = context.hooks;
  if (hooks.syncBatch) hooks.syncBatch(static_cast<int>(batch.size()));

  std::unique_ptr<InFlight> flight = prepareCheck(std::exchange(batch, {}));
  flight->tempFiles = std::exchange(tempFiles, {});
  batchBytes = 0;
  inFlight_ = std::move(flight);
  startCheck(*inFlight_);
}

bool RunContext::inFlightMayHold(const BackupItem& item, const std::string* sha) const {
  const auto mayBe = [&](const PendingWrite& w) {
    if (w.item.size != item.size) return false;
    if (sha) return w.sha == *sha;
    if (item.file.fingerprint && w.item.file.fingerprint) {
      return *item.file.fingerprint == *w.item.file.fingerprint;
    }
    return w.item.file.name == item.file.name;
  };
  // The keys first: most items match no write of the batch, which then is not gone through.
  const auto keyed = [&](const InFlight& flight) {
    const auto has = [&](char kind, std::string_view text) {
      return flight.heldKeys.contains(heldKey(item.size, kind, text));
    };
    if (sha) return has('h', *sha);
    if (item.file.fingerprint) return has('f', *item.file.fingerprint) || has('u', item.file.name);
    return has('n', item.file.name);
  };
  for (const InFlight* flight : {inFlight_.get(), placing_ ? placing_->flight.get() : nullptr}) {
    if (flight && keyed(*flight) &&
        std::any_of(flight->batch.begin(), flight->batch.end(), mayBe)) {
      return true;
    }
  }
  return false;
}

void RunContext::waitForCheck() {
  if (!inFlight_) return;
  for (const std::unique_ptr<Checker>& checker : checkers_) checker->thread.wait();
  for (std::set<int>& copies : inFlight_->unsyncedOn) {
    inFlight_->check.unsynced.merge(copies);
  }
  inFlight_->unsyncedOn.clear();
}

std::unique_ptr<RunContext::InFlight> RunContext::takeChecked() {
  if (!inFlight_) return nullptr;
  waitForCheck();
  return std::move(inFlight_);
}

void RunContext::finishCommit() {
  finishPlacing();
  if (std::unique_ptr<InFlight> checked = takeChecked()) startPlacing(std::move(checked));
  finishPlacing();
}

void RunContext::startPlacing(std::unique_ptr<InFlight> flight) {
  finishPlacing();  // one batch being placed at most
  auto placing = std::make_unique<Placing>();
  std::vector<PendingWrite>& batch = flight->batch;
  std::vector<std::optional<std::string>>& readBacks = flight->check.readBacks;
  // A copy whose drive went is lost as one whose sync failed: nothing of the batch counts there.
  placing->unsynced = flight->check.unsynced;
  for (const auto& [copy, writes] : flight->byCopy) {
    if (!placing->unsynced.contains(copy) && !copyThere(copy)) placing->unsynced.insert(copy);
  }

  // A copy the commit of the batch before gave up on was handed this batch already: it gets
  // nothing more, as later items get nothing, so these writes are neither placed nor reported,
  // and their partial files go where the copy's drive is still there (a drive that went keeps
  // them listed for a recovery). A copy lost while this batch was written keeps what it took.
  placing->lostBefore = state.lost;
  placing->skipped.assign(batch.size(), false);
  for (std::size_t i = 0; i < batch.size(); ++i) {
    PendingWrite& write = batch[i];
    if (!lostByCommit.contains(write.writer.dest.copy)) continue;
    placing->skipped[i] = true;
    write.writer.close();
    dropPartial(write.writer.dest.copy, write.writer.partial);
  }

  // Every file that matched at its first read-back is recorded under its final name in one save,
  // before any of them is moved there: a replay takes a record only once its file is there.
  placing->noted.assign(batch.size(), false);
  placing->entries.resize(batch.size());
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const PendingWrite& write = batch[i];
    if (placing->skipped[i] || placing->unsynced.contains(write.writer.dest.copy)) continue;
    if (!readBacks[i] || *readBacks[i] != write.sha) continue;
    ManifestEntry entry = entryFor(write.writer, write.item, write.sha, write.writer.target);
    const std::string& root = write.writer.dest.url.native();
    state.journal.placed.push_back(JournalPlaced::make(root, entry, state.journal.volumeOf(root)));
    placing->entries[i] = std::move(entry);  // what its move records, when it is moved there
    placing->noted[i] = true;
  }
  // The files the batch made, known now: a recovery of this job deletes only these at their names.
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (!placing->skipped[i]) {
      state.journal.noteMade(batch[i].writer.partial.string(), batch[i].writer.own);
    }
  }
  state.journal.forgetUnlistedMade();
  // The later batches' partial names, listed ahead, go in the same save.
  const bool anyNoted =
      std::find(placing->noted.begin(), placing->noted.end(), true) != placing->noted.end();
  if (journalUnsaved || anyNoted) {
    settleSave(true);  // saves land in the order they were made
    placing->journalText = encodeJournal();
    if (placing->journalText) {
      pendingSave_ =
          PendingSave{placing->journalSaved.get_future(), journalUnsaved, journalTrimmed, listing_};
      journalUnsaved = false;
      journalTrimmed = false;
    } else {
      journalSaveFailed = true;
    }
  }

  placing->moved.assign(batch.size(), 0);
  placing->flight = std::move(flight);
  // The save is written and synced on the placing thread while the run copies on: the names it
  // lists are of the batch after the next one, whose files wait for it (saveJournalIfUnsaved).
  // Only moves the saved journal vouches for: a failed save (the computer's disk full) leaves
  // every file to the run's thread, which records each before its move.
  if (placing->journalText) {
    const bool moves = anyNoted;
    if (!placer_) placer_ = std::make_unique<WorkerThread>();
    placing->spent = std::move(spent_);
    placing->posted = true;
    placer_->post([this, started = placing.get(), moves] {
      saveAndMove(*started, moves);
      started->spent.reset();
      started->movesDone.store(true, std::memory_order_release);
    });
  }
  placing_ = std::move(placing);
}

void RunContext::saveAndMove(Placing& placing, bool moves) const {
  bool saved = false;
  try {
    saved = JobJournal::saveEncoded(context.journalDirectory, request.jobId, *placing.journalText);
  } catch (const std::exception& error) {
    logf("could not save the job journal: {}", error.what());
  }
  placing.journalSaved.set_value(saved);
  if (moves && saved) movePlaced(placing);
}

void RunContext::movePlaced(Placing& placing) const {
  const std::vector<PendingWrite>& batch = placing.flight->batch;
  // In the batch's order, as the run's thread places: the first file that needs more than a move
  // (it differed at its read-back, it is not the file this run made, its name is taken, its copy
  // went) holds back every file after it, which the run's thread then places after it.
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const PartialWriter& writer = batch[i].writer;
    const int copy = writer.dest.copy;
    if (placing.skipped[i] || placing.unsynced.contains(copy)) continue;  // nothing to place
    if (!placing.noted[i]) return;
    // A paused or stopped job leaves its files to the run's thread, which waits while paused.
    const RunControl::Flags flags = control.flags();
    if (flags.isPaused || flags.isStopped) return;
    try {
      const fs::path partial = onCopy(copy, writer.partial);
      const fs::path target = onCopy(copy, writer.target);
      // Only the name the journal gives it, as placeFile would choose it first.
      const FileNameParts parts = splitFileName(target.filename().string());
      if (target.filename() != fittedName(parts.stem, "", parts.ext)) return;
      if (identityAt(partial) != writer.own) return;
      if (context.hooks.placing) context.hooks.placing(batch[i].item.rel, copy);
      // Only where the user and the next run will find it.
      if (!anchors.stillThere(copy)) return;
      moveNoReplace(partial, target);
      placing.moved[i] = 1;
    } catch (const std::exception&) {
      return;  // taken, or refused: the run's thread places it as any other, or finds why
    }
  }
}

void RunContext::finishPlacingIfMoved() {
  if (!placing_) return;
  if (placing_->posted && !placing_->movesDone.load(std::memory_order_acquire)) return;
  finishPlacing();
}

void RunContext::finishPlacing() {
  if (!placing_) return;
  std::unique_ptr<Placing> placing = std::move(placing_);
  if (placing->posted) placer_->wait();
  settleSave(false);  // its save, if it made one, has ended
  if (placing->journalText) journalBuffer_ = std::move(*placing->journalText);
  InFlight& flight = *placing->flight;
  std::vector<PendingWrite>& batch = flight.batch;
  std::vector<std::optional<std::string>>& readBacks = flight.check.readBacks;

  // The writes placed and the partial names moved, by the batch's own texts.
  std::vector<const PendingWrite*> placedWrites;
  std::vector<std::string_view> movedPartials;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    PendingWrite& write = batch[i];
    if (placing->skipped[i]) continue;
    checkpoint(write.item.rel, Checkpoint::inCommit);
    const int copy = write.writer.dest.copy;
    if (placing->unsynced.contains(copy)) {
      state.lost.insert(copy);
      markDriveLost(write);
      continue;
    }
    if (placing->moved[i]) {
      placedWrites.push_back(&write);
      movedPartials.push_back(write.writer.partial.native());
      recordMove(write.writer, write.item, write.sha, std::move(placing->entries[i]));
      continue;
    }
    // Without a journal that can be saved, nothing more moves: the partial files stay listed as
    // the saved journal lists them, for the next run.
    if (journalRefused) continue;
    try {
      if (verifyAndPlace(write.writer, write.item, write.sha, write.readFrom,
                         std::move(readBacks[i]), placing->noted[i])) {
        placedWrites.push_back(&write);
      }
    } catch (const JournalNotSaved& error) {
      logf("{}", error.what());
      journalRefused = true;
    } catch (const std::exception& error) {
      logf("copy {} failed while placing {}: {}", copy, write.item.rel, error.what());
      giveUp(copy, refusalOf(copy, error));
      markDriveLost(write);
    }
  }
  // The moved files' partial names leave the journal with its next save, which recovery passes
  // over meanwhile: they are gone.
  if (!movedPartials.empty()) {
    std::sort(movedPartials.begin(), movedPartials.end());
    std::erase_if(state.journal.partials, [&](const std::string& partial) {
      return std::binary_search(movedPartials.begin(), movedPartials.end(), partial);
    });
    journalTrimmed = true;
  }

  // An item counts once, however many of its copies were placed.
  const auto byRel = [](const PendingWrite* a, const PendingWrite* b) {
    return a->item.rel < b->item.rel;
  };
  std::sort(placedWrites.begin(), placedWrites.end(), byRel);
  for (std::size_t i = 0; i < placedWrites.size(); ++i) {
    if (i > 0 && placedWrites[i - 1]->item.rel == placedWrites[i]->item.rel) continue;
    ++state.copied;
    state.bytesCopied += placedWrites[i]->item.size;
  }

  for (const fs::path& file : flight.tempFiles) ::unlink(file.c_str());
  recordPlaced(false);
  for (int copy : state.lost) {
    if (!placing->lostBefore.contains(copy)) lostByCommit.insert(copy);
  }
  // Its many names and paths are freed by the next batch's moving thread, off the run's.
  spent_ = std::move(placing);
}

void RunContext::recordPlaced(bool now) {
  writeManifests(now);
  // What was placed is recorded before a run without a journal ends.
  if (now) endIfJournalRefused();
}

void RunContext::writeManifests(bool now) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point started = Clock::now();
  if (!now && !journalSaveFailed) {
    const Clock::duration since = started - manifestsWritten;
    const bool due = since >= manifestInterval || state.journal.placed.size() >= journalRecords;
    if (!due || since < 10 * manifestWriteTook) return;
  }
  // A write takes over every journal record of its copy: the files being moved must be among
  // its entries first.
  finishPlacing();
  // Every copy's manifest is written at the same time: each waits for its own drive's sync.
  struct ManifestWrite {
    int copy = 0;
    fs::path root;
    std::vector<ManifestEntry> entries;
    std::shared_ptr<const PackedEntries> added;  // what the file took, as the cache keeps it
    std::optional<std::string> error;
    std::optional<CopyRefusal> refusal;  // the error's, when the drive refused the file
    bool stopped = false;                // the job stopped while another writer held the manifest
  };
  std::vector<ManifestWrite> manifestWrites;
  std::set<int> carryingEarlier;  // writes that take over what earlier jobs placed
  for (const Destination& dest : destinations) {
    const int copy = dest.copy;
    auto placed = unrecorded.find(copy);
    const bool placedSince = placed != unrecorded.end() && !placed->second.empty();
    // A copy whose file lacks what earlier jobs placed (their replay could not write it) is
    // written even when this run placed nothing there: their records stay in those jobs'
    // journals until a manifest holds them, and the copy counts only once one does.
    const bool earlier = !manifestWritten.contains(copy) && prepared.manifests.contains(copy);
    if (!placedSince && !(earlier && !state.lost.contains(copy))) continue;
    // Gone since its files were placed: their journal records stay for a later replay.
    if (!copyThere(copy)) continue;
    if (earlier) carryingEarlier.insert(copy);
    manifestWrites.push_back(
        ManifestWrite{copy,
                      dest.url,
                      withPreparedEntries(copy, placedSince ? std::move(placed->second)
                                                            : std::vector<ManifestEntry>{}),
                      {},
                      {},
                      {},
                      false});
  }
  manifestsWritten = started;
  if (manifestWrites.empty()) return;
  eachAtOnce(helpers_, manifestWrites, [this](ManifestWrite& write) {
    const ListeningToLockWaits listening(control);
    try {
      Manifest::appendEntries(write.entries, write.root, onCopy(write.copy, write.root),
                              &write.added);
    } catch (const std::exception& error) {
      const auto* engineError = dynamic_cast<const EngineError*>(&error);
      write.stopped = engineError && engineError->kind() == EngineError::Case::stopped;
      if (write.stopped) return;
      write.error = error.what();
      write.refusal = refusalOf(write.copy, error);
    }
  });
  std::set<std::string> writtenRoots;
  for (ManifestWrite& write : manifestWrites) {
    unrecorded.erase(write.copy);
    if (write.stopped) {
      // Not the copy's fault: its records stay in the journal for the next run's replay.
      recordingStopped = true;
      continue;
    }
    if (write.error) {
      // The files stay placed and their journal records stay, so a later run's replay records
      // them; this run no longer counts on the copy.
      std::optional<CopyRefusal> refusal = write.refusal;
      if (carryingEarlier.contains(write.copy)) {
        const std::string why = "could not record the files an earlier run placed on copy " +
                                std::to_string(write.copy) + ": " +
                                (refusal ? refusal->error : *write.error);
        logf("{}", why);
        if (refusal) refusal->error = why;
      } else {
        logf("could not write the manifest of copy {}: {}", write.copy, *write.error);
      }
      giveUp(write.copy, std::move(refusal));
      continue;
    }
    manifestWritten.insert(write.copy);
    writtenRoots.insert(write.root.string());
    // The copy's index holds the placed entries through the manifest cache's part from now on:
    // one packed copy of each, however many files the card has.
    heldOn(write.copy).adopt(std::move(write.added));
  }
  auto& placed = state.journal.placed;
  const std::size_t before = placed.size();
  std::erase_if(
      placed, [&](const JournalPlaced& record) { return writtenRoots.contains(record.copyRoot); });
  // Written by the next save (or at the run's end): until then the saved journal still vouches for
  // the files, which replay finds already in their manifests.
  if (placed.size() != before) journalTrimmed = true;
  manifestWriteTook = Clock::now() - started;
  manifestsWritten = Clock::now();
}

}  // namespace vessik
