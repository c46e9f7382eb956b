#pragma once
// The run's batches planned ahead of their copying: each group's folder and suffix, each item's
// final name and partial path on every copy. Runs on the run's thread, two batches ahead of the
// copying, so that a batch's partial names are listed in the journal a batch before its files are
// made.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/backup/plan/group_suffix.hpp"
#include "engine/backup/plan/plan.hpp"
#include "engine/backup/plan/prepared.hpp"
#include "engine/backup/records/destination.hpp"
#include "engine/backup/records/run_request.hpp"
#include "engine/backup/run/copy_anchors.hpp"
#include "engine/backup/run/copy_checks.hpp"
#include "engine/backup/run/name_set.hpp"
#include "engine/backup/run/planned_item.hpp"

namespace vessik {

class BatchPlanner {
 public:
  /// Plans the prepared items in their groups' order for copies (request order), whose folders are
  /// looked at through anchors; a batch holds at most batchWrites writes (one for each copy checks
  /// has not lost) or about batchByteLimit bytes. Every reference outlives the planner.
  BatchPlanner(const RunRequest& request, PreparedRun& prepared,
               const std::vector<Destination>& copies, const CopyAnchors& anchors,
               const CopyChecks& checks, std::size_t batchWrites);

  /// The next batch's items, in the room of the batch given back last; empty once every item is
  /// planned. Throws what looking at a copy's folder throws.
  std::vector<PlannedItem> next();
  /// A copied batch: its places' room serves the next plan.
  void giveBack(std::vector<PlannedItem> copied) { spent_ = std::move(copied); }

  /// The prepared items' places in copying order.
  const std::vector<std::uint32_t>& order() const { return groups_.items; }
  /// How many items of order() were planned so far.
  std::size_t plannedCount() const { return nextIndex_; }
  /// Frees what only the planning needs, once no batch is planned any more.
  void release();

 private:
  /// The names of the copy's folder, as found when first looked at and claimed since.
  NameSet& namesOn(int copy, const std::filesystem::path& folder);
  void noteName(NameSet& names, std::string_view name);
  /// Whether the name is claimed or held in names, or a partial file of it is.
  bool takenIn(const NameSet* names, const std::string& name);
  /// Makes the item whole, in the room of one no plan or write holds any more.
  std::shared_ptr<const BackupItem> makeItem(std::size_t i);
  /// The group's folder and each copy's suffix, decided when its first member is planned.
  void startGroup(const BackupItem& lead, std::span<const std::uint32_t> group);

  const RunRequest& request_;
  PreparedRun& prepared_;
  const std::vector<Destination>& copies_;
  const CopyAnchors& anchors_;
  const CopyChecks& checks_;
  const std::size_t batchWrites_;
  GroupOrder groups_;
  std::size_t groupIndex_ = 0, memberIndex_ = 0;
  std::size_t nextIndex_ = 0;  // in order, of the first item not planned yet
  std::string folder_;
  std::map<int, std::string> suffixes_;
  // The names each copy's folders held when first looked at, with the names this run claimed in
  // them since (a name, not a whole path, a file: the card's size does not make them weigh): a
  // folder is listed once, however many names are tried in it (a card whose folders share their
  // names tries many). A name taken later by someone else is found when the file is placed, which
  // then takes the next free one.
  std::unordered_map<std::string, NameSet> listed_;
  // Whether some folder's names hold one that ends as a partial file's does: until one does, no
  // partial name can be taken, and none is made to be looked up (copies seldom hold partials).
  bool anyPartialName_ = false;
  // The group's folder on each copy (none where the folder is not one inside the copy): every
  // member's name lies in it, so its names are found once a group and each name tried is text.
  std::map<int, NameSet*> groupNames_;
  std::string partialName_;  // the name looked up by takenIn, its buffer kept
  // The suffix searches, by the folder's names.
  std::unordered_map<const NameSet*, GroupSuffixes> suffixSearches_;
  // A batch copied, its items kept for the batch planned next: their places' room is reused.
  std::vector<PlannedItem> spent_;
  // The items made whole, oldest first: one that no plan or write holds any more is made again
  // over its texts' room (a card of many small files makes one for every file). At most
  // keptItems are kept: one held long is let go, not waited for.
  static constexpr std::size_t keptItems = 4096;
  std::deque<std::shared_ptr<BackupItem>> madeItems_;
};

}  // namespace vessik
