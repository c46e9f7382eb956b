#pragma once
// The hub board's rules: where each collection sits on the ring around the folder, the "more"
// destination that takes the smallest collections when there are more than the ring holds, and
// the planes that fly each newly looked-at file to its collection. Pure functions; no Qt.

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/collections/footage_collection.hpp"
#include "engine/core/dates.hpp"
#include "engine/core/json.hpp"

namespace vessik::app {

/// One destination on the ring.
struct HubDestination {
  std::string id;    // the collection's id; "more" for the overflow
  std::string code;  // the collection's code; "+<folded>" for the overflow
  std::string name;  // "more rows" for the overflow
  int count = 0;     // files in the collection
  int slot = 0;      // index into hubSlotAngles()

  bool operator==(const HubDestination&) const = default;
};

/// One plane in the air.
struct HubFlight {
  std::string id;           // fresh for every flight
  std::string destination;  // the collection id it flies to
  Date start;               // when it leaves the hub; may lie up to one flight time ahead

  bool operator==(const HubFlight&) const = default;
};

namespace hub {
inline constexpr double regroupInterval = 0.4;  // seconds between the starts of two regroups
inline constexpr double flightTime = 1.1;       // seconds in the air
inline constexpr int maxFlights = 36;
inline constexpr int slotCount = 12;
inline constexpr int keptOnOverflow = 11;
inline constexpr const char* moreID = "more";
}  // namespace hub

/// The ring's twelve angles in radians, in view coordinates (y down): slot 0 straight up, 1
/// down, 2 right, 3 left, then the diagonals and the angles between.
const std::array<double, hub::slotCount>& hubSlotAngles();

/// The destinations for collections: those already on the board (current) keep their slots and
/// come first, the rest take the lowest free slots, each group in the collections' order. Over
/// twelve collections, the eleven largest stay and the others fold into one "more" destination.
std::vector<HubDestination> hubLayout(const std::vector<HubDestination>& current,
                                      const std::vector<FootageCollection>& collections);

/// The flights that are still in the air at now (left less than a flight time ago), in order.
std::vector<HubFlight> flightsInAir(const std::vector<HubFlight>& flights, Date now);

/// The planes for the waiting files' paths, given inAir planes already flying: at most the room
/// left under the cap, spread over one flight time; a path in no collection makes none. newId
/// gives each plane its id.
std::vector<HubFlight> takeOffs(const std::vector<std::string>& waiting, int inAir,
                                const std::map<std::string, std::string>& collectionOfPath,
                                Date now, const std::function<std::string()>& newId);

/// The first collection of each path, over the collections in order.
std::map<std::string, std::string> collectionOfPaths(
    const std::vector<FootageCollection>& collections);

json::Value toJson(const HubDestination& destination);

}  // namespace vessik::app
