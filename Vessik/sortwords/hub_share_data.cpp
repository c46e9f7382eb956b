/*
 * Rebuilds a share card's data from its JSON form, keeping the destinations in the array's order.
 */
#include "Vessik/sortwords/hub_share_data.hpp"

#include <algorithm>

namespace vessik::app {

HubShareData hubShareDataFromJson(const json::Value& value) {
  HubShareData data;
  data.folder = value.value("folder", "");
  data.total = value.value("total", 0);
  data.collections = value.value("collections", 0);
  for (const json::Value& d : value.value("destinations", json::Value::array())) {
    // The slot indexes the twelve ring angles, so it is held to 0 to 11: a 15 becomes 11.
    data.destinations.push_back(
        HubDestination{d.value("id", ""), d.value("code", ""), d.value("name", ""),
                       d.value("count", 0), std::clamp(d.value("slot", 0), 0, hub::slotCount - 1)});
  }
  return data;
}

}  // namespace vessik::app
