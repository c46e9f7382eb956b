// The copies' checks and lost copies of one run, on the run's thread.

#include "engine/backup/run/copy_checks.hpp"

#include <algorithm>
#include <numeric>
#include <utility>

#include "engine/core/log.hpp"

namespace vessik {

// Keeps one run's check results and its lost copies in the shared RunState, and works out from
// them which destinations still take part. Results are stored per copy by an item's place, found
// by binary search over places sorted by rel; a rel that belongs to no prepared item goes to a
// separate map instead. Nothing here takes a copy out of the lost set again, and the live
// destinations are worked out from that set at each call.
CopyChecks::CopyChecks(RunState& state, const PackedItems& items,
                       const std::vector<Destination>& destinations, const CopyAnchors& anchors)
    : state_(state), items_(items), destinations_(destinations), anchors_(anchors) {
  // Places are sorted, not the items, since the stored checks are indexed by place. Rels c, a, b
  // give 1, 2, 0: a search for b stops at the second entry and returns place 2.
  byRel_.resize(items_.size());
  std::iota(byRel_.begin(), byRel_.end(), std::uint32_t{0});
  std::sort(byRel_.begin(), byRel_.end(),
            [this](std::uint32_t a, std::uint32_t b) { return items_.relAt(a) < items_.relAt(b); });
}

std::vector<const Destination*> CopyChecks::live() const {
  std::vector<const Destination*> live;
  this->live(live);
  return live;
}

// The pointers lead into destinations_, and a copy lost after the call stays in the list until it
// is filled again.
void CopyChecks::live(std::vector<const Destination*>& live) const {
  live.clear();
  live.reserve(destinations_.size());
  for (const Destination& destination : destinations_) {
    if (!state_.lost.contains(destination.copy)) live.push_back(&destination);
  }
}

int CopyChecks::writesNeeded() const {
  return static_cast<int>(std::count_if(
      destinations_.begin(), destinations_.end(),
      [&](const Destination& destination) { return !state_.lost.contains(destination.copy); }));
}

std::optional<std::size_t> CopyChecks::itemNumber(const std::string& rel) const {
  const auto found = std::lower_bound(
      byRel_.begin(), byRel_.end(), rel,
      [this](std::uint32_t item, const std::string& key) { return items_.relAt(item) < key; });
  // The search stops at the first rel not below the key, which may be another rel or the end.
  if (found == byRel_.end() || items_.relAt(*found) != rel) return std::nullopt;
  return *found;
}

void CopyChecks::set(int copy, const std::string& rel, CopyCheck check) {
  // An item's copies are most often checked one after the other: its number is looked up once.
  if (!checkedLast_ || items_.relAt(*checkedLast_) != rel) checkedLast_ = itemNumber(rel);
  const std::optional<std::size_t> item = checkedLast_;
  if (!item) {
    state_.otherChecks[copy][rel] = check;
    return;
  }
  std::vector<std::optional<CopyCheck>>& checks = state_.checks[copy];
  // Sized for all items at the copy's first check; a place without a value means not checked yet.
  if (checks.empty()) checks.resize(items_.size());
  checks[*item] = check;
}

std::optional<CopyCheck> CopyChecks::of(int copy, const std::string& rel) const {
  const std::optional<std::size_t> item = itemNumber(rel);
  if (!item) {
    auto checks = state_.otherChecks.find(copy);
    if (checks == state_.otherChecks.end()) return std::nullopt;
    auto found = checks->second.find(rel);
    if (found == checks->second.end()) return std::nullopt;
    return found->second;
  }
  return ofItem(copy, *item);
}

std::optional<CopyCheck> CopyChecks::ofItem(int copy, std::size_t item) const {
  auto checks = state_.checks.find(copy);
  // The item must be below items_.size(): only the copy's list is tested here, not the place.
  if (checks == state_.checks.end() || checks->second.empty()) return std::nullopt;
  return checks->second[item];
}

void CopyChecks::lose(int copy, const std::string& rel, std::optional<CopyRefusal> refusal) {
  giveUp(copy, std::move(refusal));
  set(copy, rel, CopyCheck::driveLost);
}

void CopyChecks::giveUp(int copy, std::optional<CopyRefusal> refusal) {
  // The first cause is the one to tell: what follows it is most often its consequence.
  if (refusal && !state_.lost.contains(copy)) state_.refused.emplace(copy, std::move(*refusal));
  // Joined only after the test above, which would otherwise drop every refusal.
  state_.lost.insert(copy);
}

// True speaks for the root alone: a copy given up for another cause can still give true, so isLost
// is a separate question.
bool CopyChecks::copyThere(int copy) {
  if (anchors_.stillThere(copy)) return true;
  if (state_.lost.insert(copy).second) {
    auto dest = std::find_if(destinations_.begin(), destinations_.end(),
                             [copy](const Destination& d) { return d.copy == copy; });
    logf("copy {} was unplugged during the carry: {} no longer leads to its drive", copy,
         dest == destinations_.end() ? std::string() : dest->url.string());
  }
  return false;
}

void CopyChecks::loseCopiesGone() {
  // The answer is not needed, as copyThere itself records the loss.
  for (const Destination* dest : live()) copyThere(dest->copy);
}

}  // namespace vessik
