/*
 * Flattens the sorts' collections into one list of picks, which the other functions then filter or
 * group without changing it. libraryTrips and libraryKinds test the same "trip-" prefix in
 * opposite ways, so a pick lands in exactly one of them; the two tests must change together.
 */
#include "Vessik/sortwords/library_picks.hpp"

#include <algorithm>
#include <map>

#include "Vessik/sortwords/shoot_view.hpp"
#include "engine/core/text.hpp"

namespace vessik::app {

std::string LibraryKind::id() const { return lowercased(name); }

int LibraryKind::items() const {
  int total = 0;
  for (const LibraryPick& pick : picks) total += static_cast<int>(pick.collection.paths.size());
  return total;
}

std::vector<std::string> LibraryKind::folders() const {
  std::vector<std::string> out;
  for (const LibraryPick& pick : picks) {
    std::string name = pick.sort.ref.displayName();
    // A linear search keeps the folders in first-seen order. Folders are told apart by display
    // name alone, so two that share a name give one entry.
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
  }
  return out;
}

std::vector<LibraryPick> libraryPicks(const std::vector<SortCollections>& sorts) {
  // The refs point into sorts, which outlives this call; the picks made from them are copies.
  std::vector<SortCollectionsRef> refs;
  for (const auto& [sort, collections] : sorts)
    refs.push_back({&sort, collections ? &*collections : nullptr});
  return libraryPicks(refs);
}

std::vector<LibraryPick> libraryPicks(const std::vector<SortCollectionsRef>& sorts) {
  std::vector<LibraryPick> out;
  for (const auto& [sort, collections] : sorts) {
    if (!collections) continue;
    for (const FootageCollection& c : collections->collections)
      if (c.id != FootageCollection::otherID && !c.paths.empty()) out.push_back({*sort, c});
  }
  return out;
}

std::vector<LibraryPick> libraryTrips(const std::vector<LibraryPick>& picks) {
  std::vector<LibraryPick> out;
  for (const LibraryPick& pick : picks)
    if (startsWith(pick.collection.id, "trip-")) out.push_back(pick);
  return out;
}

std::vector<LibraryKind> libraryKinds(const std::vector<LibraryPick>& picks) {
  std::vector<LibraryKind> kinds;
  std::map<std::string, std::size_t> byKey;
  for (const LibraryPick& pick : picks) {
    if (startsWith(pick.collection.id, "trip-")) continue;
    const std::string name = nameParts(pick.collection).first;
    // Maps the lower-cased name to the index its kind would take. A name seen before keeps its old
    // index, so "Drone" then "drone" makes one kind, written "Drone". Indexes stay valid while
    // kinds grows; pointers would not.
    const auto [it, fresh] = byKey.try_emplace(lowercased(name), kinds.size());
    if (fresh) kinds.push_back({name, {}});
    kinds[it->second].picks.push_back(pick);
  }
  // Sort keys are worked out once here, since items() walks all of a kind's picks and would
  // otherwise run at each comparison.
  std::vector<std::pair<int, std::string>> keys;
  for (const LibraryKind& kind : kinds) keys.emplace_back(kind.items(), nfc(kind.name));
  std::vector<std::size_t> order(kinds.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (keys[a].first != keys[b].first) return keys[a].first > keys[b].first;
    return keys[a].second < keys[b].second;  // NFC, then code points (UTF-8 byte order)
  });
  std::vector<LibraryKind> out;
  out.reserve(kinds.size());
  // Each index occurs once in order, so no kind is moved from twice.
  for (std::size_t i : order) out.push_back(std::move(kinds[i]));
  return out;
}

std::vector<LibraryPick> libraryHits(const std::vector<LibraryPick>& picks,
                                     std::string_view query) {
  const std::string needle = searchNeedle(query);
  // An empty needle would be found in every name, so it stops here.
  if (needle.empty()) return {};
  std::vector<LibraryPick> out;
  for (const LibraryPick& pick : picks)
    if (lowercased(pick.collection.name).find(needle) != std::string::npos) out.push_back(pick);
  return out;
}

}  // namespace vessik::app
