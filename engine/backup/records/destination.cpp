/*
 * Converts destinations to and from JSON through the field list declared beside the struct.
 */
#include "engine/backup/records/destination.hpp"

namespace vessik {

json::Value toJson(const Destination& destination) { return json::encode(destination); }

Destination destinationFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<Destination>(value, path);
}

}  // namespace vessik
