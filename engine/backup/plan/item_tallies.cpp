// Tallies over prepared items shared by the plan and the run: borrowed places, groups, the bytes
// each copy still needs and missing clip numbers.

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "engine/backup/plan/plan.hpp"
#include "engine/core/text.hpp"

namespace vessik {

namespace {

// The items as fillPlaces reads and changes them, held whole or packed.
struct WholeItems {
  std::vector<BackupItem>& items;
  std::size_t size() const { return items.size(); }
  Date dateAt(std::size_t i) const { return items[i].date; }
  bool placed(std::size_t i) const { return items[i].place.has_value(); }
  void lend(std::size_t i, std::size_t lender) { items[i].place = items[lender].place; }
};
struct PackedPlaces {
  PackedItems& items;
  std::size_t size() const { return items.size(); }
  Date dateAt(std::size_t i) const { return items.dateAt(i); }
  bool placed(std::size_t i) const { return items.placeAt(i) != nullptr; }
  void lend(std::size_t i, std::size_t lender) { items.lendPlace(i, lender); }
};

template <class Items>
void fillPlacesIn(Items items, std::string_view timeZone) {
  // The calendar day of a date in the zone, as text that two dates share exactly when they fall
  // on one Gregorian day there.
  const auto day = [&](Date date) { return formatDate(date, "yyyy-MM-dd", timeZone); };

  // Only places the items had before this pass are lent: indexes of placed items by day.
  std::unordered_map<std::string, std::vector<std::size_t>> placedByDay;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items.placed(i)) placedByDay[day(items.dateAt(i))].push_back(i);
  }
  if (placedByDay.empty()) return;

  std::vector<std::pair<std::size_t, std::size_t>> borrowed;  // item, lender
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items.placed(i)) continue;
    auto found = placedByDay.find(day(items.dateAt(i)));
    if (found == placedByDay.end()) continue;
    const double at = items.dateAt(i).secondsSince1970;
    std::size_t best = found->second.front();
    double bestDistance = std::fabs(items.dateAt(best).secondsSince1970 - at);
    for (std::size_t lender : found->second) {
      double distance = std::fabs(items.dateAt(lender).secondsSince1970 - at);
      if (distance < bestDistance) best = lender, bestDistance = distance;
    }
    borrowed.emplace_back(i, best);
  }
  for (auto [item, lender] : borrowed) items.lend(item, lender);
}

// Each item's group first, then the items placed group after group in one pass. key(i) is item
// i's group key, a text that stays put while the order is made.
template <class KeyOf>
GroupOrder groupOrderBy(std::size_t count, const KeyOf& key) {
  std::vector<std::uint32_t> groupOfItem(count);
  GroupOrder order;
  {
    // Each group found by its key in one table of its first member: nothing made a key.
    std::size_t slots = 16;
    while (slots < count * 2) slots <<= 1;
    std::vector<std::uint32_t> table(slots, 0);  // 1 + a group's number, 0 where none is
    std::vector<std::uint32_t> firsts;           // each group's first member
    const std::hash<std::string_view> hash;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view here = key(i);
      std::size_t at = hash(here) & (slots - 1);
      while (table[at] != 0 && key(firsts[table[at] - 1]) != here) at = (at + 1) & (slots - 1);
      if (table[at] == 0) {
        table[at] = static_cast<std::uint32_t>(firsts.size() + 1);
        firsts.push_back(static_cast<std::uint32_t>(i));
        order.ends.push_back(0);
      }
      groupOfItem[i] = table[at] - 1;
      ++order.ends[table[at] - 1];
    }
  }
  // Counts become where each group starts, then, as its members are placed, where it ends.
  std::uint32_t start = 0;
  for (std::uint32_t& end : order.ends) start += std::exchange(end, start);
  order.items.resize(count);
  for (std::size_t i = 0; i < count; ++i)
    order.items[order.ends[groupOfItem[i]]++] = static_cast<std::uint32_t>(i);
  order.ends.shrink_to_fit();
  return order;
}

}  // namespace

void fillPlaces(std::vector<BackupItem>& items, std::string_view timeZone) {
  fillPlacesIn(WholeItems{items}, timeZone);
}

void fillPlaces(PackedItems& items, std::string_view timeZone) {
  fillPlacesIn(PackedPlaces{items}, timeZone);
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
  return groupOrderBy(items.size(),
                      [&](std::size_t i) -> std::string_view { return items[i].groupKey; });
}

GroupOrder groupOrderOf(const PackedItems& items) {
  // Every item's key written into one text first, then each looked up where it lies there.
  const std::size_t count = items.size();
  std::string keys;
  std::vector<std::size_t> starts(count + 1, 0);
  for (std::size_t i = 0; i < count; ++i) {
    starts[i] = keys.size();
    items.appendGroupKeyAt(i, keys);
  }
  starts[count] = keys.size();
  return groupOrderBy(count, [&](std::size_t i) {
    return std::string_view(keys).substr(starts[i], starts[i + 1] - starts[i]);
  });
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
  // Only an item of a size every copy holds can be safe already: the others are counted by their
  // size alone, without making them whole.
  const auto everyCopyHoldsSize = [&](std::int64_t size) {
    return !copies.empty() && std::all_of(copies.begin(), copies.end(), [&](int copy) {
      auto index = prepared.bySize.find(copy);
      return index != prepared.bySize.end() && index->second.holdsSize(size);
    });
  };
  const PackedItems& items = prepared.items;
  std::int64_t bytes = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::int64_t size = items.sizeAt(i);
    if (!everyCopyHoldsSize(size) || !alreadySafe(prepared, copies, items[i])) bytes += size;
  }
  std::map<int, std::int64_t> needed;
  for (int copy : copies) needed[copy] = bytes;
  return needed;
}

namespace {

// Missing clip numbers per profile over count items, rel(i) giving item i's rel.
template <class RelOf>
std::vector<ClipGap> clipGapsOf(const RunRequest& request, std::size_t count, const RelOf& rel) {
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
  for (std::size_t i = 0; i < count; ++i) {
    const CameraProfile& profile = request.profileForPath(rel(i));
    auto [at, added] = byProfile.try_emplace(profile.name, Sequence{&profile.preset, {}});
    at->second.paths.emplace_back(rel(i));
  }
  std::vector<ClipGap> gaps;
  for (const auto& [name, sequence] : byProfile) {
    auto found = ClipGap::find(sequence.paths, *sequence.preset);
    gaps.insert(gaps.end(), found.begin(), found.end());
  }
  return gaps;
}

}  // namespace

std::vector<ClipGap> clipGaps(const RunRequest& request, const std::vector<BackupItem>& items) {
  return clipGapsOf(request, items.size(),
                    [&](std::size_t i) -> std::string_view { return items[i].rel; });
}

std::vector<ClipGap> clipGaps(const RunRequest& request, const PackedItems& items) {
  return clipGapsOf(request, items.size(), [&](std::size_t i) { return items.relAt(i); });
}

}  // namespace vessik
