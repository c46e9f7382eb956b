/*
 * Builds collections with their paths in sorted order and tells automatic trips from those the
 * user named.
 */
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
  // Needs this->, as the bare name is the parameter, already moved from.
  Collections::sortPlain(this->paths);
}

bool FootageCollection::isAutoTrip() const {
  return startsWith(id, "trip-") && source != Source::user;
}

std::string_view sourceName(FootageCollection::Source source) { return sourceNames.name(source); }

}  // namespace vessik
