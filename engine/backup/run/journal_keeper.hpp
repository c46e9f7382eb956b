#pragma once
// The job journal as the run's copying phase keeps it: its saves, the partial names listed ahead
// of their files, and the names of moved files that leave it once their copy is synced. On the
// run's thread; a commit's save is encoded here and written on the placing thread, and taken back
// here before the next save, so that saves land in the order they were made.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/backup/records/destination.hpp"
#include "engine/backup/run/name_set.hpp"
#include "engine/backup/run/planned_item.hpp"
#include "engine/backup/store/job_journal.hpp"

namespace vessik {

class JournalKeeper {
 public:
  /// Keeps record, saved in directory; both outlive the keeper.
  JournalKeeper(const std::filesystem::path& directory, JobJournal& record);
  JournalKeeper(const JournalKeeper&) = delete;
  JournalKeeper& operator=(const JournalKeeper&) = delete;

  JobJournal& record;

  // The journal lists names its saved form lacks: saved before any new partial file is made.
  bool unsaved = false;
  // The journal lost records and names since its last save (a commit's trim): the saved form
  // still vouches for files now in their manifests, which replay finds there, and names partials
  // that are gone, which recovery passes over; the next save writes the trim.
  bool trimmed = false;
  // The last journal save failed (the system disk full): no file moves until a save naming it
  // succeeds, and the manifests of the files placed before are written at once rather than when
  // due.
  bool saveFailed = false;
  // A file could not be made or placed for want of a journal save naming it: the run ends
  // (endIfRefused) before its next item, once what was placed is in the manifests.
  bool refused = false;

  /// Throws JournalNotSaved when refused.
  void endIfRefused() const;

  /// Saves the journal, once the save running on the placing thread (if any) has ended; a failed
  /// save is logged, and the flags above stay as they were so that the next save tries again.
  /// Never throws.
  void save();
  /// Makes sure the names listed for the batch about to be copied are saved: waits for the save
  /// running on the placing thread when it lists them, and saves the journal when no save that
  /// ended did (or when it lists other names its saved form lacks).
  void saveIfUnsaved();
  /// saveIfUnsaved before a file is made under a name listed for the batch being copied, when no
  /// save that ended lists those names: a batch that makes no file (every copy holds its items)
  /// saves nothing. Throws JournalNotSaved when they cannot be saved.
  void saveAnnouncedFirst();
  /// Saves the journal when it changed in any way since its last save (before the run ends early).
  void saveIfChanged();

  /// The journal's text for a save made on the placing thread, once the save before has ended;
  /// nullopt (logged, saveFailed set) when it cannot be encoded. With a text, savingElsewhere
  /// follows.
  std::optional<std::string> encodeForSave();
  /// The save of the text encodeForSave gave runs elsewhere and tells its outcome through saved:
  /// what it saves counts as saved until settleSave says otherwise.
  void savingElsewhere(std::future<bool> saved);
  /// Takes the outcome of the save running elsewhere, if any, once it has ended (or at once when
  /// it has ended already and wait is false): the flags above as the save left them.
  void settleSave(bool wait);
  /// A text saved elsewhere, its memory kept for the next save's.
  void keepText(std::string text) { buffer_ = std::move(text); }

  /// Lists the first partial name of every write the items may need on the live copies (also on
  /// copies that seem to hold them), unsaved: saveAnnouncedFirst saves them before the first of
  /// those files is made. They are the batch about to be copied.
  void announce(const std::vector<PlannedItem>& items, const std::vector<const Destination*>& live);
  /// The same for the batch after those listed so far: the commit of a batch saves them with its
  /// records (or saveAnnouncedFirst before the first of their files is made).
  void listAhead(const std::vector<PlannedItem>& items,
                 const std::vector<const Destination*>& live);
  /// Takes the name out of those announced for the batch being copied: true when it was listed
  /// and saved with them, and its file may be made without another save.
  bool takeAnnounced(const std::string& partial) { return announced_.erase(partial); }
  /// The batch being copied is handed over: the names announced for it that no write took leave
  /// the journal (unsaved), and the next batch's listed ahead become the announced ones.
  void nextBatch();
  /// Unlists the partial names listed ahead whose files were never made, for a run that makes no
  /// more: its saved journal then names no file another job may make at such a name. Called once
  /// nothing is being made; the next save writes it.
  void unlistNeverMade();
  /// Removes every listing of the partial path from the journal (not saved).
  void unlist(const std::filesystem::path& partial);

  /// The partial name of a file just moved or deleted on the copy leaves the journal only once
  /// that change is on the drive: after a sync of the copy that began after it, which is one of a
  /// batch handed over after the after first, or a manifest write's. Until then a power cut can
  /// take the move back, and the file must still be listed for the next run's recovery, which
  /// passes over a name whose file is gone.
  void unlistOnceSynced(int copy, const std::string& partial, std::size_t after);
  /// Unlists the names waiting for a sync that the syncs of the batch handed over as number cover:
  /// on the copies it wrote to (synced, by copy) but unsynced ones, for names moved before.
  void unlistSyncedBy(std::size_t number, const std::map<int, std::vector<std::size_t>>& synced,
                      const std::set<int>& unsynced);
  /// Unlists the names waiting on the copies, whose file systems were synced, that were listed
  /// before the move numbered before.
  void unlistSyncedOn(const std::vector<int>& copies, std::uint64_t before);
  /// The moves listed so far, by unlistOnceSynced.
  std::uint64_t movesListed() const { return movesListed_; }

  /// The files the batch made, known once synced, noted so that a recovery of this job deletes
  /// only these at their names; then the made files no name lists any more are forgotten.
  void noteMade(const std::string& partial, const FileIdentity& own) {
    record.noteMade(partial, own, spareMade_);
  }
  void forgetUnlistedMade() { record.forgetUnlistedMade(spareMade_, listedTable_); }

 private:
  struct Announced {
    NameSet names;
    std::uint64_t listing = 0;  // when they were listed (listing_)
  };
  // Partial names of files moved or deleted, still listed until a sync of their copy that began
  // after the change: after is the number of batches handed over by then.
  struct UnsyncedMove {
    int copy = 0;
    std::size_t after = 0;
    std::uint64_t number = 0;  // in the order the moves were listed
    std::string partial;
  };
  // A journal save made elsewhere, and what its success or failure changes.
  struct PendingSave {
    std::future<bool> saved;
    bool unsaved = false;  // unsaved and trimmed as they were when it was encoded
    bool trimmed = false;
    std::uint64_t listing = 0;  // the names listed by then
  };

  /// The journal's text as saved, nullopt (logged) when it cannot be encoded.
  std::optional<std::string> encode();
  /// Adds the first partial name of every write the items will need to the journal (unsaved) and
  /// to listed, leaving out names listed already.
  void listPartials(const std::vector<PlannedItem>& items,
                    const std::vector<const Destination*>& live, NameSet& listed);
  /// Takes out of the journal the names of unsyncedMoves_ that released marks, keeping the rest.
  void unlistReleased(const std::function<bool(const UnsyncedMove&)>& released);

  const std::filesystem::path& directory_;
  // Partial paths listed ahead for the batch's writes and not opened yet, and those listed for the
  // batches after it (two: each is listed a batch earlier than it is copied, with the save of the
  // commit before, so that its files never wait for a save still running).
  NameSet announced_;
  std::deque<Announced> announcedAhead_;
  std::optional<PendingSave> pendingSave_;
  std::uint64_t listing_ = 0;           // counts the listings of partial names ahead
  std::uint64_t savedListing_ = 0;      // the names a save that ended saved, by listing_
  std::uint64_t announcedListing_ = 0;  // when the names in announced_ were listed
  std::string buffer_;                  // a saved text of the journal, for its memory
  JournalTexts texts_;                  // the journal's texts as the last save encoded them
  JobJournal::SpareMade spareMade_;     // the journal's made files forgotten, for those made next
  std::vector<std::uint64_t> listedTable_;  // the room of the table the journal forgets through
  // Partial names that left the journal's list once moved, written over by the names listed next:
  // a run lists one for every write.
  std::vector<std::string> sparePartials_;
  NameSet spareListed_;  // the room of a batch's announced names, for the names listed next
  std::vector<UnsyncedMove> unsyncedMoves_;
  std::uint64_t movesListed_ = 0;
  // The partial names released with their hashes: room kept for the next release.
  std::vector<std::pair<std::size_t, std::string_view>> movedPartials_;
};

}  // namespace vessik
