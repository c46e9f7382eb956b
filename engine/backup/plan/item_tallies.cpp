// Tallies over prepared items shared by the plan and the run: borrowed places, groups, the bytes
// each copy still needs and missing clip numbers.

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "engine/backup/plan/plan.hpp"
#include "engine/core/text.hpp"

namespace vessik {

void fillPlaces(std::vector<BackupItem>& items, std::string_view timeZone) {
  // The calendar day of a date in the zone, as text that two dates share exactly when they fall
  // on one Gregorian day there.
  const auto day = [&](Date date) { return formatDate(date, "yyyy-MM-dd", timeZone); };

  // Only places the items had before this pass are lent: indexes of placed items by day.
  std::unordered_map<std::string, std::vector<std::size_t>> placedByDay;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].place) placedByDay[day(items[i].date)].push_back(i);
  }
  if (placedByDay.empty()) return;

  std::vector<std::pair<std::size_t, std::size_t>> borrowed;  // item, lender
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].place) continue;
    auto found = placedByDay.find(day(items[i].date));
    if (found == placedByDay.end()) continue;
    const double at = items[i].date.secondsSince1970;
    std::size_t best = found->second.front();
    double bestDistance = std::fabs(items[best].date.secondsSince1970 - at);
    for (std::size_t lender : found->second) {
      double distance = std::fabs(items[lender].date.secondsSince1970 - at);
      if (distance < bestDistance) best = lender, bestDistance = distance;
    }
    borrowed.emplace_back(i, best);
  }
  for (auto [item, lender] : borrowed) items[item].place = items[lender].place;
}

std::vector<std::vector<const BackupItem*>> groupsOf(const std::vector<BackupItem>& items) {
  std::vector<std::vector<const BackupItem*>> groups;
  std::unordered_map<std::string_view, std::size_t> indexOfKey;
  for (const BackupItem& item : items) {
    auto [at, added] = indexOfKey.try_emplace(item.groupKey, groups.size());
    if (added) groups.emplace_back();
    groups[at->second].push_back(&item);
  }
  return groups;
}

GroupOrder groupOrderOf(const std::vector<BackupItem>& items) {
  // Each item's group first, then the items placed group after group in one pass.
  std::vector<std::uint32_t> groupOfItem(items.size());
  GroupOrder order;
  {
    std::unordered_map<std::string_view, std::uint32_t> indexOfKey;
    indexOfKey.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      auto [at, added] =
          indexOfKey.try_emplace(items[i].groupKey, static_cast<std::uint32_t>(order.ends.size()));
      if (added) order.ends.push_back(0);
      groupOfItem[i] = at->second;
      ++order.ends[at->second];
    }
  }
  // Counts become where each group starts, then, as its members are placed, where it ends.
  std::size_t start = 0;
  for (std::size_t& end : order.ends) start += std::exchange(end, start);
  order.items.resize(items.size());
  for (std::size_t i = 0; i < items.size(); ++i)
    order.items[order.ends[groupOfItem[i]]++] = &items[i];
  order.ends.shrink_to_fit();
  return order;
}

std::vector<std::vector<BackupItem>> groupItems(const std::vector<BackupItem>& items) {
  std::vector<std::vector<BackupItem>> groups;
  for (const std::vector<const BackupItem*>& members : groupsOf(items)) {
    std::vector<BackupItem>& group = groups.emplace_back();
    for (const BackupItem* member : members) group.push_back(*member);
  }
  return groups;
}

std::vector<int> mountedCopies(const RunRequest& request, const PreparedRun& prepared) {
  std::vector<int> copies;
  for (const auto& destination : request.destinations) {
    auto found = prepared.mounted.find(destination.copy);
    if (found != prepared.mounted.end() && found->second) copies.push_back(destination.copy);
  }
  return copies;
}

std::optional<std::string> knownEntry(const PreparedRun& prepared, int copy,
                                      const BackupItem& item) {
  auto index = prepared.bySize.find(copy);
  if (index == prepared.bySize.end()) return std::nullopt;
  std::vector<std::string> found =
      index->second.lookalikes(item.size, item.file.fingerprint, item.file.name, 1);
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

bool alreadySafe(const PreparedRun& prepared, const std::vector<int>& mountedCopies,
                 const BackupItem& item) {
  if (mountedCopies.empty()) return false;
  return std::all_of(mountedCopies.begin(), mountedCopies.end(),
                     [&](int copy) { return knownEntry(prepared, copy, item).has_value(); });
}

std::map<int, std::int64_t> neededBytes(const RunRequest& request, const PreparedRun& prepared) {
  // What the plan counts as new is what the carry writes: a file of the same size alone (a
  // camera writing every clip at one length) does not make an item present.
  const std::vector<int> copies = mountedCopies(request, prepared);
  std::int64_t bytes = 0;
  for (const BackupItem& item : prepared.items)
    if (!alreadySafe(prepared, copies, item)) bytes += item.size;
  std::map<int, std::int64_t> needed;
  for (int copy : copies) needed[copy] = bytes;
  return needed;
}

std::vector<ClipGap> clipGaps(const RunRequest& request, const std::vector<BackupItem>& items) {
  if (request.device) return {};
  struct Sequence {
    const CameraPreset* preset;
    std::vector<std::string> paths;
  };
  // Plain string order; two spellings of one name stay two profiles, ordered by their bytes.
  const auto plainOrder = [](const std::string& a, const std::string& b) {
    if (plainLess(a, b)) return true;
    if (plainLess(b, a)) return false;
    return a < b;
  };
  std::map<std::string, Sequence, decltype(plainOrder)> byProfile(plainOrder);
  for (const BackupItem& item : items) {
    const CameraProfile& profile = request.profileForPath(item.rel);
    auto [at, added] = byProfile.try_emplace(profile.name, Sequence{&profile.preset, {}});
    at->second.paths.push_back(item.rel);
  }
  std::vector<ClipGap> gaps;
  for (const auto& [name, sequence] : byProfile) {
    auto found = ClipGap::find(sequence.paths, *sequence.preset);
    gaps.insert(gaps.end(), found.begin(), found.end());
  }
  return gaps;
}

}  // namespace vessik
