#include "engine/collections/footage_collection.hpp"

#include "engine/collections/plain_order.hpp"
#include "engine/core/text.hpp"

namespace vessik {

FootageCollection::FootageCollection(std::string id, std::string name, std::string code,
                                     Source source, std::vector<std::string> paths)
    : id(std::move(id)),
      name(std::move(name)),
      code(std::move(code)),
      source(source),
      paths(std::move(paths)) {
  Collections::sortPlain(this->paths);
}

bool FootageCollection::isAutoTrip() const {
  return startsWith(id, "trip-") && source != Source::user;
}

std::string_view sourceName(FootageCollection::Source source) {
  switch (source) {
    case FootageCollection::Source::files:
      return "files";
    case FootageCollection::Source::guess:
      return "guess";
    case FootageCollection::Source::user:
      return "user";
  }
  return "files";
}

json::Value toJson(const FootageCollection& collection) {
  json::Value out = json::Value::object();
  out["code"] = collection.code;
  out["id"] = collection.id;
  out["name"] = collection.name;
  out["paths"] = collection.paths;
  out["source"] = std::string(sourceName(collection.source));
  return out;
}

FootageCollection footageCollectionFromJson(const json::Value& value, const json::Path& path) {
  json::Object object(value, path);
  FootageCollection collection;
  collection.code = object.string("code");
  collection.id = object.string("id");
  collection.name = object.string("name");
  collection.paths = object.strings("paths");
  const std::string source = object.string("source");
  if (source == "files") {
    collection.source = FootageCollection::Source::files;
  } else if (source == "guess") {
    collection.source = FootageCollection::Source::guess;
  } else if (source == "user") {
    collection.source = FootageCollection::Source::user;
  } else {
    json::throwCorrupted(object.pathTo("source"),
                         "Cannot initialize Source from invalid String value " + source);
  }
  return collection;
}

}  // namespace vessik
