#pragma once
// What a sort's share card and clip show: the folder's name, its files and collections, and the
// board's destinations as they stood when the sort landed. No Qt.

#include <string>
#include <vector>

#include "Vessik/sortwords/hub_layout.hpp"
#include "engine/core/json.hpp"

namespace vessik::app {

struct HubShareData {
  std::string folder;  // the sort's display name
  int total = 0;       // files in the collections (a file in two counts twice)
  int collections = 0;
  std::vector<HubDestination> destinations;
  bool operator==(const HubShareData&) const = default;
};

/// By its field names; a destination's missing fields take their defaults. Throws on a value
/// of the wrong type.
HubShareData hubShareDataFromJson(const json::Value& value);

}  // namespace vessik::app
