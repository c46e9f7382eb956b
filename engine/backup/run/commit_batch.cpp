// The batches' turns and the manifest writes, on the run's thread: a written batch handed to the
// checkers, a checked one placed, and the placed files' entries written into each copy's manifest
// every few seconds, on the placing thread during the run and on the run's thread at its end.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/run/run_context.hpp"
#include "engine/backup/store/file_writing.hpp"
#include "engine/backup/store/packed_entries.hpp"
#include "engine/core/log.hpp"
#include "engine/core/worker_thread.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

// The manifests are written during a run every few seconds, or sooner once the journal holds this
// many records (each journal save rewrites them all: about a batch's writes of small files, whose
// manifest write is off the run's thread); never sooner after a write than ten times its length,
// unless the journal holds journalRecordsHeld: on a drive whose writes wait for its syncs, the
// records piled up behind that rule to 9,000 for a card of 16 KiB files, and with their saves'
// text and their entries they took a sixth of the run's memory.
constexpr std::chrono::seconds manifestInterval{5};
constexpr std::size_t journalRecords = 512;
constexpr std::size_t journalRecordsHeld = 8 * journalRecords;

// Calls work for every element at the same time: each on one of the helper threads (made when
// missing, kept for the next call) but the last, which runs on the caller's (as does any for which
// no thread could be made). An element whose helper has not begun it once the caller's is done is
// done by the caller, the helper then passing it over. Returns once all are done.
template <typename T, typename Work>
void eachAtOnce(std::vector<std::unique_ptr<WorkerThread>>& helpers, std::vector<T>& items,
                const Work& work) {
  if (items.empty()) return;
  const std::size_t handed = items.size() - 1;
  while (helpers.size() < handed) helpers.push_back(std::make_unique<WorkerThread>());
  // Whether an element was begun, by its helper or by the caller: each is done once.
  std::unique_ptr<std::atomic<bool>[]> begun(new std::atomic<bool>[handed]);
  for (std::size_t i = 0; i < handed; ++i) begun[i].store(false, std::memory_order_relaxed);
  struct AllDone {
    std::vector<std::unique_ptr<WorkerThread>>& helpers;
    std::size_t handed;
    ~AllDone() {
      for (std::size_t i = 0; i < handed; ++i) helpers[i]->wait();
    }
  } allDone{helpers, handed};
  for (std::size_t i = 0; i < handed; ++i) {
    helpers[i]->post([&work, &item = items[i], &begun = begun[i]] {
      if (!begun.exchange(true)) work(item);
    });
  }
  work(items.back());
  for (std::size_t i = 0; i < handed; ++i) {
    if (!begun[i].exchange(true)) work(items[i]);
  }
}

// A key of what inFlightMayHold compares: the size with a hash, a fingerprint or a name.
std::uint64_t heldKey(std::int64_t size, char kind, std::string_view text) {
  std::uint64_t key = std::hash<std::string_view>{}(text);
  key ^=
      (static_cast<std::uint64_t>(size) + static_cast<unsigned char>(kind)) * 0x9E3779B97F4A7C15ULL;
  return key;
}

}  // namespace

void RunContext::markDriveLost(PendingWrite& write) {
  write.writer.close();
  copyChecks.set(write.writer.dest.copy, write.item->rel, CopyCheck::driveLost);
  events.file(write.writer.dest.copy, write.item->rel, write.sha, CopyCheck::driveLost);
}

std::unique_ptr<InFlight> RunContext::prepareCheck(std::vector<PendingWrite> writes) {
  const EngineHooks& hooks = context.hooks;
  auto flight = std::make_unique<InFlight>();
  flight->batch = std::move(writes);
  std::vector<PendingWrite>& batch = flight->batch;
  std::vector<std::uint64_t>& keys = flight->heldKeys;
  keys = std::move(spareCheck_.keys);
  keys.clear();
  keys.reserve(3 * batch.size());
  for (const PendingWrite& write : batch) {
    const BackupItem& item = *write.item;
    keys.push_back(heldKey(item.size, 'h', write.sha));
    keys.push_back(heldKey(item.size, 'n', item.file.name));
    if (item.file.fingerprint) {
      keys.push_back(heldKey(item.size, 'f', *item.file.fingerprint));
    } else {
      keys.push_back(heldKey(item.size, 'u', item.file.name));
    }
  }
  std::sort(keys.begin(), keys.end());
  // Each copy's writes in batch order; whether its sync is to fail is asked first, on this thread.
  flight->byCopy = std::move(spareCheck_.byCopy);
  for (auto& [copy, indices] : flight->byCopy) indices.clear();
  for (std::size_t i = 0; i < batch.size(); ++i) {
    std::vector<std::size_t>& onCopy = flight->byCopy[batch[i].writer.dest.copy];
    // Room for the whole batch at once: most batches write every file to every copy.
    if (onCopy.empty()) onCopy.reserve(batch.size());
    onCopy.push_back(i);
  }
  // Only the copies the batch writes to are its own, whatever the batch before wrote to.
  std::erase_if(flight->byCopy, [](const auto& entry) { return entry.second.empty(); });
  for (const auto& [copy, writes] : flight->byCopy) {
    flight->synced[copy] = !(hooks.failSync && hooks.failSync(copy));
  }
  for (const PendingWrite& write : batch) {
    const int copy = write.writer.dest.copy;
    if (flight->synced[copy] && hooks.corruptWrite &&
        hooks.corruptWrite(write.item->rel, copy, 1)) {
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
  flight->check.readBacks = std::move(spareCheck_.readBacks);
  flight->check.readBacks.clear();
  flight->check.readBacks.resize(batch.size());
  return flight;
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

bool manifestsDue(std::chrono::steady_clock::duration since,
                  std::chrono::steady_clock::duration lastWriteTook, std::size_t records) {
  if (since < manifestInterval && records < journalRecords) return false;
  return since >= 10 * lastWriteTook || records >= journalRecordsHeld;
}

void RunContext::commitPending() {
  startCommit();
  finishCommit();
}

void RunContext::startCommit() {
  finishCommit();  // no batch in flight before it
  handOver();
}

void RunContext::commitInTurn() {
  // The batch just written is handed to the checkers behind those still with them, so that a
  // drive's sync and read-back of one batch overlap the copying of the next two: on a drive each
  // sync waits for the drive, and the run's thread would wait for it each batch. Each batch
  // checked is placed (in order) while the next ones are copied and checked, and its files are
  // moved while the run copies on. The oldest batch is waited for only when more batches are
  // with the checkers than the open-file limit leaves room for (each holds its files open until
  // read back), or than one where no copy is on a drive: a file system kept in memory has no
  // sync to wait for, and the run's thread copying on only takes the cores from the checkers.
  handOver();
  const bool onDrive = std::any_of(inFlight_.begin(), inFlight_.end(),
                                   [](const std::unique_ptr<InFlight>& f) { return f->onDrive; });
  if (inFlight_.size() > (onDrive ? handles.batchesChecked : 1)) startPlacing(takeChecked());
  placeIfChecked();
}

void RunContext::placeIfChecked() {
  // Never waits: neither for a check nor for the moves of the batch being placed.
  while (!inFlight_.empty() && inFlight_.front()->checked.load(std::memory_order_acquire) &&
         !(placing_ && placing_->posted && !placing_->movesDone.load(std::memory_order_acquire))) {
    startPlacing(takeChecked());
  }
}

void RunContext::handOver() {
  // Every file of the batch made and written whole before it is synced.
  settleMade(false);
  settleWrites();
  // The next batch's folders are found by their paths again.
  partialFolders_.clear();
  journal.nextBatch();
  if (batch.empty()) return;
  const EngineHooks& hooks = context.hooks;
  if (hooks.syncBatch) hooks.syncBatch(static_cast<int>(batch.size()));

  const std::size_t writes = batch.size();
  std::unique_ptr<InFlight> flight = prepareCheck(std::exchange(batch, std::move(spareBatch_)));
  flight->number = ++handedOver_;
  // The next batch is most likely as large: its writes join it without the vector growing, in
  // the room of a batch placed before where there is one.
  batch.reserve(writes);
  flight->tempFiles = std::exchange(tempFiles, {});
  batchBytes = 0;
  inFlight_.push_back(std::move(flight));
  checkers_.start(*inFlight_.back());
}

void RunContext::waitForCheck() {
  for (const std::unique_ptr<InFlight>& flight : inFlight_) vessik::waitForCheck(*flight);
}

std::unique_ptr<InFlight> RunContext::takeChecked() {
  if (inFlight_.empty()) return nullptr;
  vessik::waitForCheck(*inFlight_.front());
  std::unique_ptr<InFlight> checked = std::move(inFlight_.front());
  inFlight_.pop_front();
  return checked;
}

bool RunContext::inFlightMayHold(const BackupItem& item, const std::string* sha) const {
  const auto mayBe = [&](const PendingWrite& w) {
    if (w.item->size != item.size) return false;
    if (sha) return w.sha == *sha;
    if (item.file.fingerprint && w.item->file.fingerprint) {
      return *item.file.fingerprint == *w.item->file.fingerprint;
    }
    return w.item->file.name == item.file.name;
  };
  // The keys first: most items match no write of the batch, which then is not gone through.
  const auto keyed = [&](const InFlight& flight) {
    const auto has = [&](char kind, std::string_view text) {
      return std::binary_search(flight.heldKeys.begin(), flight.heldKeys.end(),
                                heldKey(item.size, kind, text));
    };
    if (sha) return has('h', *sha);
    if (item.file.fingerprint) return has('f', *item.file.fingerprint) || has('u', item.file.name);
    return has('n', item.file.name);
  };
  const auto holds = [&](const InFlight& flight) {
    return keyed(flight) && std::any_of(flight.batch.begin(), flight.batch.end(), mayBe);
  };
  if (placing_ && placing_->flight && holds(*placing_->flight)) return true;
  return std::any_of(inFlight_.begin(), inFlight_.end(),
                     [&](const std::unique_ptr<InFlight>& flight) { return holds(*flight); });
}

void RunContext::finishCommit() {
  finishPlacing();
  while (std::unique_ptr<InFlight> checked = takeChecked()) startPlacing(std::move(checked));
  finishPlacing();
}

void RunContext::recordPlaced(bool now) {
  writeManifests(now);
  // What was placed is recorded before a run without a journal ends.
  if (now) journal.endIfRefused();
}

void RunContext::writeManifests(bool now) {
  using Clock = std::chrono::steady_clock;
  // A write handed to the placing thread ends before the next one begins.
  settleManifests(now || journal.saveFailed);
  if (pendingManifests_) return;
  const Clock::time_point started = Clock::now();
  if (!now && !journal.saveFailed) {
    const Clock::duration since = started - manifestsWritten;
    if (!manifestsDue(since, manifestWriteTook, journal.record.placed.size())) return;
    // A write takes the batch being moved with it: while its moves go on, the run copies on, and
    // the write is made once they are done (finishPlacingIfMoved), not waited for here.
    if (placing_ && placing_->posted && !placing_->movesDone.load(std::memory_order_acquire)) {
      return;
    }
  }
  // A write takes over every journal record of its copy: the files being moved must be among
  // its entries first.
  finishPlacing();
  std::vector<ManifestWrite> manifestWrites;
  for (const Destination& dest : destinations) {
    const int copy = dest.copy;
    auto placed = unrecorded.find(copy);
    const bool placedSince = placed != unrecorded.end() && !placed->second.empty();
    // A copy whose file lacks what earlier jobs placed (their replay could not write it) is
    // written even when this run placed nothing there: their records stay in those jobs'
    // journals until a manifest holds them, and the copy counts only once one does.
    const bool earlier = !manifestWritten.contains(copy) && prepared.manifests.contains(copy);
    if (!placedSince && !(earlier && !copyChecks.isLost(copy))) continue;
    // Gone since its files were placed: their journal records stay for a later replay.
    if (!copyChecks.copyThere(copy)) continue;
    ManifestWrite& write = manifestWrites.emplace_back();
    write.copy = copy;
    write.root = &dest.url;
    std::vector<ManifestEntry> since =
        placedSince ? std::move(placed->second) : std::vector<ManifestEntry>{};
    const std::size_t placedCount = since.size();
    write.entries = withPreparedEntries(copy, std::move(since));
    write.earlierEntries = write.entries.size() - placedCount;
    write.carriesEarlier = earlier;
  }
  manifestsWritten = started;
  if (manifestWrites.empty()) return;
  const std::size_t records = journal.record.placed.size();
  if (!now && !journal.saveFailed) {
    // Written on the placing thread while the run copies on: until it is applied, the journal
    // keeps every record it takes, and the names its syncs cover stay listed.
    auto pending = std::make_unique<PendingManifests>();
    pending->writes = std::move(manifestWrites);
    pending->records = records;
    pending->movesBefore = journal.movesListed();
    if (!placer_) placer_ = std::make_unique<WorkerThread>();
    placer_->post([this, writing = pending.get()] {
      const Clock::time_point began = Clock::now();
      try {
        writeAll(writing->writes);
      } catch (...) {
        writing->failure = std::current_exception();  // thrown again on the run's thread
      }
      writing->took = Clock::now() - began;
      writing->done.store(true, std::memory_order_release);
    });
    pendingManifests_ = std::move(pending);
    return;
  }
  writeAll(manifestWrites);
  applyManifestWrites(manifestWrites, records, journal.movesListed());
  manifestWriteTook = Clock::now() - started;
  manifestsWritten = Clock::now();
}

void RunContext::settleManifests(bool wait) {
  if (!pendingManifests_) return;
  if (!pendingManifests_->done.load(std::memory_order_acquire)) {
    if (!wait) return;
    placer_->wait();
  }
  std::unique_ptr<PendingManifests> pending = std::move(pendingManifests_);
  // As a write made here would have: nothing it took counts as written.
  if (pending->failure) std::rethrow_exception(pending->failure);
  const std::set<int> lostBefore = copyChecks.lost();
  applyManifestWrites(pending->writes, pending->records, pending->movesBefore);
  // A copy given up now was handed the batches after the write already: as for a copy lost while
  // a batch was placed, they get nothing more there.
  for (int copy : copyChecks.lost()) {
    if (!lostBefore.contains(copy)) lostByCommit.insert(copy);
  }
  manifestWriteTook = pending->took;
  manifestsWritten = std::chrono::steady_clock::now();
}

void RunContext::writeAll(std::vector<ManifestWrite>& writes) {
  // Every copy's manifest is written at the same time: each waits for its own drive's sync.
  eachAtOnce(helpers_, writes, [this](ManifestWrite& write) {
    const ListeningToLockWaits listening(control);
    try {
      Manifest::appendEntries(write.entries, *write.root, onCopy(write.copy, *write.root),
                              &write.added);
    } catch (const std::exception& error) {
      const auto* engineError = dynamic_cast<const EngineError*>(&error);
      write.stopped = engineError && engineError->kind() == EngineError::Case::stopped;
      if (write.stopped) return;
      write.error = error.what();
      write.refusal = refusalOf(write.copy, error);
    }
  });
}

void RunContext::giveBackEntries(ManifestWrite& write) {
  // The entries an earlier job placed go in again with the copy's next write (withPreparedEntries).
  const auto placed = write.entries.begin() + static_cast<std::ptrdiff_t>(write.earlierEntries);
  std::vector<ManifestEntry>& next = unrecorded[write.copy];
  next.insert(next.begin(), std::make_move_iterator(placed),
              std::make_move_iterator(write.entries.end()));
  write.entries.clear();
}

void RunContext::applyManifestWrites(std::vector<ManifestWrite>& manifestWrites,
                                     std::size_t records, std::uint64_t movesBefore) {
  std::vector<std::string_view> writtenRoots;  // a root or two: looked through for each record
  std::vector<int> written;
  for (ManifestWrite& write : manifestWrites) {
    if (write.stopped) {
      // Not the copy's fault: its records stay in the journal for the next run's replay.
      recordingStopped = true;
      continue;
    }
    if (write.error) {
      // The files stay placed and their journal records stay, so a later run's replay records
      // them; this run no longer counts on the copy.
      std::optional<CopyRefusal> refusal = write.refusal;
      if (write.carriesEarlier) {
        const std::string why = "could not record the files an earlier run placed on copy " +
                                std::to_string(write.copy) + ": " +
                                (refusal ? refusal->error : *write.error);
        logf("{}", why);
        if (refusal) refusal->error = why;
      } else {
        logf("could not write the manifest of copy {}: {}", write.copy, *write.error);
      }
      copyChecks.giveUp(write.copy, std::move(refusal));
      continue;
    }
    manifestWritten.insert(write.copy);
    written.push_back(write.copy);
    writtenRoots.push_back(write.root->native());
    // The copy's index holds the placed entries through the manifest cache's part from now on:
    // one packed copy of each, however many files the card has.
    heldOn(write.copy).adopt(std::move(write.added));
  }
  // Each write's sync came before it, after every move listed before it was made.
  journal.unlistSyncedOn(written, movesBefore);
  // A stopped write gives its placed entries back, ahead of those placed since: the next write of
  // the copy (the stop's own) holds them, and takes their records only then. A failed one gave
  // its copy up: no write of it follows, and its records stay.
  for (ManifestWrite& write : manifestWrites) {
    if (write.stopped) giveBackEntries(write);
  }
  // What the written entries and records held is kept for the next ones, a write's worth at most,
  // and the copy's next entries go into the vector this write took, where none came since: it is
  // not grown again.
  for (ManifestWrite& write : manifestWrites) {
    for (ManifestEntry& entry : write.entries) {
      if (spareEntries_.size() >= 2 * journalRecords) break;
      spareEntries_.push_back(std::move(entry));
    }
    write.entries.clear();
    // Its room is kept: when writes fall due less often (a slow drive, a busy computer), a vector
    // let go grew again from nothing after every write, moving every entry at each doubling.
    if (write.entries.capacity() > 8 * journalRecords) {
      write.entries = std::vector<ManifestEntry>();
      write.entries.reserve(2 * journalRecords);
    }
    std::vector<ManifestEntry>& next = unrecorded[write.copy];
    if (next.empty()) next = std::move(write.entries);
  }
  // Only the records the write was made with: those added since name files it does not hold.
  auto& placed = journal.record.placed;
  const std::size_t before = placed.size();
  const std::size_t taken = std::min(records, placed.size());
  // The records left keep their order; those taken gather at the end.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    if (i < taken && std::find(writtenRoots.begin(), writtenRoots.end(), placed[i].copyRoot) !=
                         writtenRoots.end()) {
      continue;
    }
    if (kept != i) std::swap(placed[kept], placed[i]);
    ++kept;
  }
  for (std::size_t i = kept; i < placed.size() && spareRecords_.size() < 2 * journalRecords; ++i) {
    spareRecords_.push_back(std::move(placed[i]));
  }
  placed.resize(kept);
  // Written by the next save (or at the run's end): until then the saved journal still vouches for
  // the files, which replay finds already in their manifests.
  if (placed.size() != before) journal.trimmed = true;
}

}  // namespace vessik
