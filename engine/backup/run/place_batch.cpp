// Placing a checked batch: every file that read back equal recorded in one journal save, then
// moved to its final name on the placing thread while the run copies on. The run's thread takes
// what was moved and places the rest itself (verify_and_place.cpp).

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/backup/camera/file_names.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/run/run_context.hpp"
#include "engine/backup/store/file_identity.hpp"
#include "engine/core/held_folders.hpp"
#include "engine/core/log.hpp"

namespace fs = std::filesystem;

namespace vessik {

void RunContext::startPlacing(std::unique_ptr<InFlight> flight) {
  finishPlacing();  // one batch being placed at most
  // A manifest write still going ends first: a copy it gives up gets nothing of this batch.
  settleManifests(true);
  auto placing = std::make_unique<Placing>();
  std::vector<PendingWrite>& batch = flight->batch;
  std::vector<std::optional<std::string>>& readBacks = flight->check.readBacks;
  // A copy whose drive went is lost as one whose sync failed: nothing of the batch counts there.
  placing->unsynced = flight->check.unsynced;
  for (const auto& [copy, writes] : flight->byCopy) {
    if (!placing->unsynced.contains(copy) && !copyChecks.copyThere(copy))
      placing->unsynced.insert(copy);
  }
  // The flight's syncs began after every move the batches before it made: on the copies that
  // synced, those files are on the drive under their final names now.
  journal.unlistSyncedBy(flight->number, flight->byCopy, placing->unsynced);

  // A copy the commit of the batch before gave up on was handed this batch already: it gets
  // nothing more, as later items get nothing, so these writes are neither placed nor reported,
  // and their partial files go where the copy's drive is still there (a drive that went keeps
  // them listed for a recovery). A copy lost while this batch was written keeps what it took.
  placing->lostBefore = copyChecks.lost();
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
  // The entries' room of the batch placed before, whose entries its moves took: a fresh one of
  // a batch's size cost its pages anew each batch.
  if (spent_) {
    placing->entries = std::move(spent_->entries);
    placing->entries.clear();
  }
  placing->entries.resize(batch.size());
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const PendingWrite& write = batch[i];
    if (placing->skipped[i] || placing->unsynced.contains(write.writer.dest.copy)) continue;
    if (!readBacks[i] || *readBacks[i] != write.sha) continue;
    ManifestEntry entry = entryFor(write.writer, *write.item, write.sha, write.writer.target);
    const std::string& root = write.writer.dest->url.native();
    const auto drive = journal.record.drives.find(root);
    JournalPlaced record;
    if (!spareRecords_.empty()) {
      record = std::move(spareRecords_.back());
      spareRecords_.pop_back();
    }
    record.assign(root, entry, drive != journal.record.drives.end() ? &drive->second : nullptr);
    journal.record.placed.push_back(std::move(record));
    placing->entries[i] = std::move(entry);  // what its move records, when it is moved there
    placing->noted[i] = true;
  }
  // The files the batch made, known now: a recovery of this job deletes only these at their names.
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (!placing->skipped[i]) {
      journal.noteMade(batch[i].writer.partial, batch[i].writer.own);
    }
  }
  journal.forgetUnlistedMade();
  // The later batches' partial names, listed ahead, go in the same save.
  const bool anyNoted =
      std::find(placing->noted.begin(), placing->noted.end(), true) != placing->noted.end();
  if (journal.unsaved || anyNoted) {
    placing->journalText = journal.encodeForSave();
    if (placing->journalText) journal.savingElsewhere(placing->journalSaved.get_future());
  }

  placing->moved.assign(batch.size(), 0);
  placing->flight = std::move(flight);
  // The save is written and synced on the placing thread while the run copies on: the names it
  // lists are of the batch after the next one, whose files wait for it (saveAnnouncedFirst).
  // Only moves the saved journal vouches for: a failed save (the computer's disk full) leaves
  // every file to the run's thread, which records each before its move.
  if (placing->journalText) {
    const bool moves = anyNoted;
    if (!placer_) placer_ = std::make_unique<WorkerThread>();
    placing->spent = std::move(spent_);
    placing->posted = true;
    placer_->post([this, started = placing.get(), moves] {
      saveAndMove(*started, moves);
      if (started->spent && started->spent->flight) {
        started->emptiedWrites = std::move(started->spent->flight->batch);
        started->emptiedWrites.clear();
      }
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
  placing.movedAfter = handedOver_.load();
}

void RunContext::movePlaced(Placing& placing) const {
  const std::vector<PendingWrite>& batch = placing.flight->batch;
  // Each copy's folders held for this batch's moves: each call looks up a file's name alone.
  std::map<int, HeldFolders> folders;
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
      const FolderAndName partial = folderAndName(writer.partial);
      const FolderAndName target = folderAndName(writer.target);
      if (partial.folder != target.folder) return;
      // Only the name the journal gives it, as placeFile would choose it first.
      const FileNameParts parts = splitFileName(target.name);
      if (target.name != fittedName(parts.stem, "", parts.ext)) return;
      // A copy whose root is held by nothing takes nothing.
      const AnchoredFolder* root = anchors.root(copy);
      if (!root) return;
      if (context.hooks.placing) context.hooks.placing(batch[i].item->rel, copy);
      if (!writer.ownHandle.empty()) {
        // Only where the user and the next run will find it: the file's path, as the user knows
        // it, leads to the file written, on the copy's drive (its handle tells it from another
        // made since at that name, even in the inode it freed). The move goes by that path.
        if (!isFileAt(writer.partial.c_str(), writer.ownHandle)) return;
        moveNoReplace(NameAt{AT_FDCWD, writer.partial.c_str()},
                      NameAt{AT_FDCWD, writer.target.c_str()}, writer.partial, writer.target);
        placing.moved[i] = 1;
        continue;
      }
      HeldFolders& held = folders.try_emplace(copy, root).first->second;
      const int folder = held.open(partial.folder);
      if (folder < 0 || !isFileAt(folder, partial.name, writer.own)) return;
      // The folder's path, not only the copy's root, still leads to the folder held on the copy's
      // drive.
      if (!held.stillAt(partial.folder)) return;
      moveNoReplace(NameAt{folder, partial.name}, NameAt{folder, target.name}, writer.partial,
                    writer.target);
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
  journal.settleSave(false);  // its save, if it made one, has ended
  if (placing->journalText) journal.keepText(std::move(*placing->journalText));
  if (placing->emptiedWrites.capacity() > spareBatch_.capacity()) {
    spareBatch_ = std::move(placing->emptiedWrites);
  }
  InFlight& flight = *placing->flight;
  std::vector<PendingWrite>& batch = flight.batch;
  std::vector<std::optional<std::string>>& readBacks = flight.check.readBacks;
  // A copy's index gets room for every item with its first batch: grown file by file, it would
  // index every entry again each time it doubles.
  for (const auto& [copy, writes] : flight.byCopy) {
    if (heldRoomMade_.insert(copy).second) heldOn(copy).reserve(2 * prepared.items.size());
  }

  // The writes placed, by the batch's own texts.
  std::vector<const PendingWrite*>& placedWrites = placedWrites_;
  placedWrites.clear();
  placedWrites.reserve(batch.size());
  for (std::size_t i = 0; i < batch.size(); ++i) {
    PendingWrite& write = batch[i];
    if (placing->skipped[i]) continue;
    checkpoint.at(write.item->rel, RunCheckpoint::Where::inCommit);
    const int copy = write.writer.dest.copy;
    if (placing->unsynced.contains(copy)) {
      copyChecks.giveUp(copy);
      markDriveLost(write);
      continue;
    }
    if (placing->moved[i]) {
      placedWrites.push_back(&write);
      journal.unlistOnceSynced(copy, write.writer.partial, placing->movedAfter);
      recordMove(write.writer, *write.item, write.sha, std::move(placing->entries[i]));
      continue;
    }
    // Without a journal that can be saved, nothing more moves: the partial files stay listed as
    // the saved journal lists them, for the next run.
    if (journal.refused) continue;
    try {
      if (verifyAndPlace(write.writer, *write.item, write.sha, *write.readFrom,
                         std::move(readBacks[i]), placing->noted[i])) {
        placedWrites.push_back(&write);
      }
    } catch (const JournalNotSaved& error) {
      logf("{}", error.what());
      journal.refused = true;
    } catch (const std::exception& error) {
      logf("copy {} failed while placing {}: {}", copy, write.item->rel, error.what());
      copyChecks.giveUp(copy, refusalOf(copy, error));
      markDriveLost(write);
    }
  }
  // An item counts once, however many of its copies were placed.
  const auto byRel = [](const PendingWrite* a, const PendingWrite* b) {
    return a->item->rel < b->item->rel;
  };
  std::sort(placedWrites.begin(), placedWrites.end(), byRel);
  for (std::size_t i = 0; i < placedWrites.size(); ++i) {
    if (i > 0 && placedWrites[i - 1]->item->rel == placedWrites[i]->item->rel) continue;
    ++state.copied;
    state.bytesCopied += placedWrites[i]->item->size;
  }

  for (const fs::path& file : flight.tempFiles) ::unlink(file.c_str());
  recordPlaced(false);
  for (int copy : copyChecks.lost()) {
    if (!placing->lostBefore.contains(copy)) lostByCommit.insert(copy);
  }
  // Its check's room serves the next batch handed over; nothing reads it once placed.
  spareCheck_.keys = std::move(flight.heldKeys);
  spareCheck_.byCopy = std::move(flight.byCopy);
  spareCheck_.readBacks = std::move(flight.check.readBacks);
  // Its many names and paths are freed by the next batch's moving thread, off the run's.
  spent_ = std::move(placing);
}

}  // namespace vessik
