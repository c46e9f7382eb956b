#pragma once
// The copies' checks of one run: each item's last check on each copy, and the copies lost or
// given up for the rest of the run. On the run's thread only: the placing and checking threads
// hand what they found back to it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/backup/plan/packed_items.hpp"
#include "engine/backup/records/copy_check.hpp"
#include "engine/backup/records/destination.hpp"
#include "engine/backup/records/run_summary.hpp"
#include "engine/backup/run/copy_anchors.hpp"
#include "engine/backup/run/run_state.hpp"

namespace vessik {

class CopyChecks {
 public:
  /// Keeps the checks in state, by the items' places among items; destinations in request order.
  /// Every reference outlives the checks.
  CopyChecks(RunState& state, const PackedItems& items,
             const std::vector<Destination>& destinations, const CopyAnchors& anchors);

  void set(int copy, const std::string& rel, CopyCheck check);
  /// The item's check on the copy, when it has one.
  std::optional<CopyCheck> of(int copy, const std::string& rel) const;
  /// The same by the item's place among the prepared items.
  std::optional<CopyCheck> ofItem(int copy, std::size_t item) const;

  bool isLost(int copy) const { return state_.lost.contains(copy); }
  const std::set<int>& lost() const { return state_.lost; }
  /// The copy is given up for the rest of the run; its check for the item is driveLost. A
  /// refusal is kept for the verdict (the first one of the copy).
  void lose(int copy, const std::string& rel, std::optional<CopyRefusal> refusal = {});
  /// The copy is given up for the rest of the run, for a refusal when it was one.
  void giveUp(int copy, std::optional<CopyRefusal> refusal = {});
  /// Whether the copy's root still leads to the drive it was held on. When it does not, the copy
  /// joins the lost ones (logged the first time): what it holds no longer counts.
  bool copyThere(int copy);
  /// copyThere for every copy not lost yet.
  void loseCopiesGone();

  /// The destinations not yet lost, in request order.
  std::vector<const Destination*> live() const;
  /// The same in live, its room kept: copyItem asks for every item.
  void live(std::vector<const Destination*>& live) const;
  /// The partial files an item may need: one on each live copy.
  int writesNeeded() const;

 private:
  /// The place of the prepared item with that rel among the prepared items.
  std::optional<std::size_t> itemNumber(const std::string& rel) const;

  RunState& state_;
  const PackedItems& items_;
  const std::vector<Destination>& destinations_;
  const CopyAnchors& anchors_;
  // The prepared items' places, in the order of their rel: a check is kept in a byte or two by
  // place, where a map by rel held a copy of every rel for every copy.
  std::vector<std::uint32_t> byRel_;
  std::optional<std::size_t> checkedLast_;  // the item set looked up last
};

}  // namespace vessik
