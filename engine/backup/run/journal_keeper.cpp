// The job journal of a run's copying phase: saves, partial names listed ahead, moved names.

#include "engine/backup/run/journal_keeper.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "engine/backup/run/run.hpp"
#include "engine/core/log.hpp"

namespace fs = std::filesystem;

namespace vessik {

JournalKeeper::JournalKeeper(const fs::path& directory, JobJournal& record)
    : record(record), directory_(directory) {}

void JournalKeeper::endIfRefused() const {
  if (refused) throw JournalNotSaved(JobJournal::fileURL(directory_, record.jobId));
}

std::optional<std::string> JournalKeeper::encode() {
  try {
    std::string text = std::move(buffer_);
    encodeJobJournal(record, text, texts_);
    return text;
  } catch (const std::exception& error) {
    logf("could not save the job journal {}: {}",
         JobJournal::fileURL(directory_, record.jobId).string(), error.what());
    return std::nullopt;
  }
}

void JournalKeeper::settleSave(bool wait) {
  if (!pendingSave_) return;
  std::future<bool>& saved = pendingSave_->saved;
  if (!wait && saved.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  saveFailed = !saved.get();
  if (saveFailed) {
    // What it would have saved is unsaved still, and what changed since.
    unsaved = unsaved || pendingSave_->unsaved;
    trimmed = trimmed || pendingSave_->trimmed;
  } else {
    savedListing_ = std::max(savedListing_, pendingSave_->listing);
  }
  pendingSave_.reset();
}

std::optional<std::string> JournalKeeper::encodeForSave() {
  settleSave(true);  // saves land in the order they were made
  std::optional<std::string> text = encode();
  if (!text) saveFailed = true;
  return text;
}

void JournalKeeper::savingElsewhere(std::future<bool> saved) {
  pendingSave_ = PendingSave{std::move(saved), unsaved, trimmed, listing_};
  unsaved = false;
  trimmed = false;
}

void JournalKeeper::save() {
  settleSave(true);  // saves land in the order they were made
  const std::optional<std::string> text = encode();
  saveFailed = !text || !JobJournal::saveEncoded(directory_, record.jobId, *text);
  if (text) buffer_ = std::move(*text);
  if (saveFailed) return;
  unsaved = false;
  trimmed = false;
  savedListing_ = listing_;
}

void JournalKeeper::saveIfChanged() {
  settleSave(true);
  if (unsaved || trimmed) save();
}

void JournalKeeper::saveIfUnsaved() {
  // The batch's names are in the save still running, or in none that ended: no file of the batch
  // is made before they are on disk.
  settleSave(savedListing_ < announcedListing_);
  if (unsaved || savedListing_ < announcedListing_) save();
  // A partial file no saved journal lists is never removed by a recovery, and takes its name from
  // every later run: none of the batch is made.
  if (savedListing_ < announcedListing_) {
    refused = true;
    endIfRefused();
  }
}

void JournalKeeper::saveAnnouncedFirst() {
  // Cheap once the names are saved: asked before every file a batch makes.
  if (savedListing_ < announcedListing_) saveIfUnsaved();
}

void JournalKeeper::announce(const std::vector<PlannedItem>& items,
                             const std::vector<const Destination*>& live) {
  listPartials(items, live, announced_);
  announcedListing_ = ++listing_;
}

void JournalKeeper::listAhead(const std::vector<PlannedItem>& items,
                              const std::vector<const Destination*>& live) {
  Announced ahead;
  ahead.names = std::exchange(spareListed_, NameSet());
  ahead.listing = ++listing_;
  listPartials(items, live, ahead.names);
  announcedAhead_.push_back(std::move(ahead));
}

void JournalKeeper::listPartials(const std::vector<PlannedItem>& items,
                                 const std::vector<const Destination*>& live, NameSet& listed) {
  const std::size_t before = record.partials.size();
  for (const PlannedItem& planned : items) {
    // Also for a copy that seems to hold the item: should its hash say otherwise, the write goes
    // into the batch; a name listed for nothing is passed over by recovery.
    for (const Destination* dest : live) {
      const PlannedPlace* place = planned.placeOn(dest->copy);
      if (!place) continue;
      const std::string& partial = place->partial;
      if (listed.contains(partial) || announced_.contains(partial) ||
          std::any_of(announcedAhead_.begin(), announcedAhead_.end(),
                      [&](const Announced& ahead) { return ahead.names.contains(partial); })) {
        continue;
      }
      listed.insert(partial);
      if (sparePartials_.empty()) {
        record.partials.push_back(partial);
      } else {
        record.partials.push_back(std::move(sparePartials_.back()));
        sparePartials_.pop_back();
        record.partials.back().assign(partial);
      }
    }
  }
  if (record.partials.size() != before) unsaved = true;
}

void JournalKeeper::nextBatch() {
  // Names announced for writes that never began: no file was made under them.
  if (!announced_.empty()) {
    std::erase_if(record.partials,
                  [&](const std::string& partial) { return announced_.contains(partial); });
    trimmed = true;
  }
  announced_.clear();
  announcedListing_ = 0;
  if (!announcedAhead_.empty()) {
    // The emptied set's room is kept for the names listed next.
    spareListed_ = std::exchange(announced_, std::move(announcedAhead_.front().names));
    announcedListing_ = announcedAhead_.front().listing;
    announcedAhead_.pop_front();
  }
}

void JournalKeeper::unlistNeverMade() {
  const bool none =
      announced_.empty() && std::all_of(announcedAhead_.begin(), announcedAhead_.end(),
                                        [](const Announced& ahead) { return ahead.names.empty(); });
  if (!none) {
    std::erase_if(record.partials, [&](const std::string& partial) {
      return announced_.contains(partial) ||
             std::any_of(announcedAhead_.begin(), announcedAhead_.end(),
                         [&](const Announced& ahead) { return ahead.names.contains(partial); });
    });
    trimmed = true;
  }
  announced_.clear();
  announcedAhead_.clear();
  announcedListing_ = 0;
}

void JournalKeeper::unlist(const fs::path& partial) {
  auto& partials = record.partials;
  partials.erase(std::remove(partials.begin(), partials.end(), partial.string()), partials.end());
}

void JournalKeeper::unlistOnceSynced(int copy, const std::string& partial, std::size_t after) {
  UnsyncedMove& move = unsyncedMoves_.emplace_back();
  move.copy = copy;
  move.after = after;
  move.number = movesListed_++;
  // A name that left the list lends its memory.
  if (!sparePartials_.empty()) {
    move.partial = std::move(sparePartials_.back());
    sparePartials_.pop_back();
  }
  move.partial.assign(partial);
}

void JournalKeeper::unlistSyncedBy(std::size_t number,
                                   const std::map<int, std::vector<std::size_t>>& synced,
                                   const std::set<int>& unsynced) {
  if (unsyncedMoves_.empty()) return;
  unlistReleased([&](const UnsyncedMove& move) {
    return move.after < number && synced.contains(move.copy) && !unsynced.contains(move.copy);
  });
}

void JournalKeeper::unlistSyncedOn(const std::vector<int>& copies, std::uint64_t before) {
  if (unsyncedMoves_.empty() || copies.empty()) return;
  unlistReleased([&](const UnsyncedMove& move) {
    return move.number < before &&
           std::find(copies.begin(), copies.end(), move.copy) != copies.end();
  });
}

void JournalKeeper::unlistReleased(const std::function<bool(const UnsyncedMove&)>& released) {
  // The names released, found in the journal by their hashes: a name is compared whole only with
  // one of its hash. Every name the journal lists is hashed at each call.
  std::vector<std::pair<std::size_t, std::string_view>>& names = movedPartials_;
  names.clear();
  const auto hashOf = partialNameHash;
  const auto waiting = std::stable_partition(unsyncedMoves_.begin(), unsyncedMoves_.end(),
                                             [&](const UnsyncedMove& m) { return !released(m); });
  for (auto move = waiting; move != unsyncedMoves_.end(); ++move) {
    names.emplace_back(hashOf(move->partial), move->partial);
  }
  if (!names.empty()) {
    std::sort(names.begin(), names.end());
    std::vector<std::string>& partials = record.partials;
    const auto left =
        std::remove_if(partials.begin(), partials.end(), [&](const std::string& partial) {
          const std::size_t hash = hashOf(partial);
          auto moved =
              std::lower_bound(names.begin(), names.end(), hash,
                               [](const auto& one, std::size_t key) { return one.first < key; });
          for (; moved != names.end() && moved->first == hash; ++moved) {
            if (moved->second == partial) return true;
          }
          return false;
        });
    // The names taken out keep their memory for the names listed next.
    for (auto name = left; name != partials.end() && sparePartials_.size() < 2 * batchWriteLimit;
         ++name) {
      sparePartials_.push_back(std::move(*name));
    }
    partials.erase(left, partials.end());
    trimmed = true;
  }
  names.clear();  // its views are of the names released
  for (auto move = waiting; move != unsyncedMoves_.end(); ++move) {
    if (sparePartials_.size() >= 2 * batchWriteLimit) break;
    sparePartials_.push_back(std::move(move->partial));
  }
  unsyncedMoves_.erase(waiting, unsyncedMoves_.end());
}

}  // namespace vessik
