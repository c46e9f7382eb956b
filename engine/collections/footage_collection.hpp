#pragma once
// One collection of a sorted folder's footage: an id, the name shown, a short code, where the name
// came from and the relative paths of the photos and clips it holds.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json_fields.hpp"

namespace vessik {

struct FootageCollection {
  /// Where the name came from; stored as "files", "guess" or "user".
  enum class Source { files, guess, user };

  /// The id of the catch-all collection, named "Other".
  static constexpr std::string_view otherID = "other";

  std::string id;    // unique within its folder's collections ("other", "trip-2024-03-09", ...)
  std::string name;  // shown to the user
  std::string code;  // three characters as a rule, unique among the folder's collections
  Source source = Source::files;
  std::vector<std::string> paths;  // relative to the sorted folder, as the notes' paths

  FootageCollection() = default;
  /// paths are stored sorted in plain string order, repeats kept.
  FootageCollection(std::string id, std::string name, std::string code, Source source,
                    std::vector<std::string> paths);

  /// An id beginning with "trip-" whose name the user did not give.
  bool isAutoTrip() const;

  bool operator==(const FootageCollection&) const = default;
};

inline constexpr auto sourceNames =
    json::names<FootageCollection::Source>("Source", {"files", "guess", "user"});

/// "files", "guess" or "user".
std::string_view sourceName(FootageCollection::Source source);

/// {"code", "id", "name", "paths", "source"}, every key required; a "source" other than the three
/// names fails.
template <>
inline constexpr auto json::codec<FootageCollection> = json::record(
    json::field("code", &FootageCollection::code), json::field("id", &FootageCollection::id),
    json::field("name", &FootageCollection::name), json::field("paths", &FootageCollection::paths),
    json::field("source", &FootageCollection::source, sourceNames));

}  // namespace vessik
