/*
 * Gives a folder's collections places on the hub's ring and plans the flights to them. hubLayout
 * takes the previous layout, so a destination keeps its slot as collections come and go. takeOffs
 * looks up each waiting path in a map such as collectionOfPaths builds, and flightsInAir drops the
 * flights that have ended. Nothing is remembered between calls: the caller passes in the layout,
 * the time and the source of ids.
 */
#include "Vessik/sortwords/hub_layout.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

namespace vessik::app {

// hubLayout hands out low slots first, so the order matters: each pair of entries lies on opposite
// sides (-90 and 90, -67 and 113), and the first four are a quarter turn apart. The radians are
// worked out once, on the first call.
const std::array<double, hub::slotCount>& hubSlotAngles() {
  static const std::array<double, hub::slotCount> radians = [] {
    constexpr std::array<double, hub::slotCount> degrees = {-90, 90,   0,   180, -45, 135,
                                                            45,  -135, -67, 113, 23,  -157};
    std::array<double, hub::slotCount> out{};
    for (std::size_t i = 0; i < degrees.size(); ++i) out[i] = degrees[i] * std::numbers::pi / 180;
    return out;
  }();
  return radians;
}

namespace {

/// Over twelve collections: the eleven largest in their given order, then "more" with the rest.
std::vector<FootageCollection> placedCollections(
    const std::vector<FootageCollection>& collections) {
  if (collections.size() <= static_cast<std::size_t>(hub::slotCount)) return collections;
  std::vector<const FootageCollection*> bySize;
  for (const auto& collection : collections) bySize.push_back(&collection);
  // A stable sort keeps equal sizes in their given order, so ties at the cut are settled the same
  // way for the same input.
  std::stable_sort(bySize.begin(), bySize.end(),
                   [](const auto* a, const auto* b) { return a->paths.size() > b->paths.size(); });
  std::set<std::string> kept;
  for (int i = 0; i < hub::keptOnOverflow; ++i) kept.insert(bySize[i]->id);
  std::vector<FootageCollection> out;
  // A set, so a path held by two folded collections counts once in the combined row.
  std::set<std::string> foldedPaths;
  int folded = 0;
  // Walks the original list again rather than bySize, which keeps the given order. With 15
  // collections, 11 are kept and 4 folded, giving "+4": the number counts collections, not files.
  for (const auto& collection : collections) {
    // Ids are unique within a folder's collections, so a kept id names one collection.
    if (kept.count(collection.id)) {
      out.push_back(collection);
    } else {
      ++folded;
      foldedPaths.insert(collection.paths.begin(), collection.paths.end());
    }
  }
  out.emplace_back(hub::moreID, "more rows", fmt::format("+{}", folded),
                   FootageCollection::Source::files,
                   std::vector<std::string>(foldedPaths.begin(), foldedPaths.end()));
  return out;
}

}  // namespace

std::vector<HubDestination> hubLayout(const std::vector<HubDestination>& current,
                                      const std::vector<FootageCollection>& collections) {
  const std::vector<FootageCollection> list = placedCollections(collections);
  std::vector<HubDestination> out;
  std::set<int> used;
  std::vector<bool> done(list.size(), false);
  // Known ids go first and claim their old slots, so a new collection cannot take one. Code, name
  // and count are refreshed; only the slot is carried over. A destination no longer listed is not
  // copied, which frees its slot.
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto old = std::find_if(current.begin(), current.end(),
                                  [&](const HubDestination& d) { return d.id == list[i].id; });
    if (old == current.end()) continue;
    out.push_back({list[i].id, list[i].code, list[i].name, static_cast<int>(list[i].paths.size()),
                   old->slot});
    used.insert(old->slot);
    done[i] = true;
  }
  // Newcomers take the lowest free slot: with 0 and 2 in use, the next gets 1. They follow the
  // known destinations in the result, so its order can differ from that of the collections.
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (done[i]) continue;
    int slot = 0;
    while (slot < hub::slotCount && used.count(slot)) ++slot;
    // With the ring full the slot lies outside it and the destination is dropped below.
    if (slot == hub::slotCount) slot = static_cast<int>(used.size());
    used.insert(slot);
    out.push_back(
        {list[i].id, list[i].code, list[i].name, static_cast<int>(list[i].paths.size()), slot});
  }
  std::erase_if(out, [](const HubDestination& d) { return d.slot >= hub::slotCount; });
  return out;
}

// A flight whose start is still ahead has a negative age and is kept, which the staggered starts
// from takeOffs rely on. One exactly flightTime old is dropped.
std::vector<HubFlight> flightsInAir(const std::vector<HubFlight>& flights, Date now) {
  std::vector<HubFlight> out;
  for (const HubFlight& flight : flights)
    if (now.secondsSince1970 - flight.start.secondsSince1970 < hub::flightTime)
      out.push_back(flight);
  return out;
}

std::vector<HubFlight> takeOffs(const std::vector<std::string>& waiting, int inAir,
                                const std::map<std::string, std::string>& collectionOfPath,
                                Date now, const std::function<std::string()>& newId) {
  const int room = std::max(hub::maxFlights - inAir, 0);
  // Starts are spread over one flight time: with room for 3 they fall at now, then one third and
  // two thirds of flightTime later.
  const double spread = room >= 2 ? room : 1;
  std::vector<HubFlight> out;
  for (int i = 0; i < room && i < static_cast<int>(waiting.size()); ++i) {
    const auto to = collectionOfPath.find(waiting[static_cast<std::size_t>(i)]);
    // A path without a collection still uses up its turn, so later flights keep their start times
    // and fewer planes than there is room for may leave.
    if (to == collectionOfPath.end()) continue;
    out.push_back({newId(), to->second, Date{now.secondsSince1970 + i * hub::flightTime / spread}});
  }
  return out;
}

// emplace does not overwrite, so a path listed in several collections belongs to the first.
std::map<std::string, std::string> collectionOfPaths(
    const std::vector<FootageCollection>& collections) {
  std::map<std::string, std::string> out;
  for (const auto& collection : collections)
    for (const auto& path : collection.paths) out.emplace(path, collection.id);
  return out;
}

json::Value toJson(const HubDestination& destination) {
  json::Value out = json::Value::object();
  out["code"] = destination.code;
  out["count"] = destination.count;
  out["id"] = destination.id;
  out["name"] = destination.name;
  out["slot"] = destination.slot;
  return out;
}

}  // namespace vessik::app
