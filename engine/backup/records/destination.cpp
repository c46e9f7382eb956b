#include "engine/backup/records/destination.hpp"

#include "engine/core/file_url.hpp"

namespace vessik {

json::Value toJson(const Destination& destination) {
  json::Value out = json::Value::object();
  out["copy"] = destination.copy;
  out["label"] = destination.label;
  out["url"] = fileURLString(destination.url);
  return out;
}

Destination destinationFromJson(const json::Value& value, const json::Path& path) {
  json::Object object(value, path);
  Destination destination;
  destination.copy = object.integer("copy");
  destination.label = object.string("label");
  auto url = pathFromFileURL(object.string("url"));
  if (!url) json::throwCorrupted(object.pathTo("url"), "Invalid URL string.");
  destination.url = *url;
  return destination;
}

}  // namespace vessik
