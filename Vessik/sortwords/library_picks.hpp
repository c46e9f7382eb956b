#pragma once
// The library's view across sorted folders: every collection worth showing (a pick), the trips,
// the other collections gathered by name into kinds, and the collection names a search finds.
// Pure functions of the sorts and their collections; no Qt.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Vessik/sortwords/recent_sorts.hpp"
#include "engine/collections/shoot_collections.hpp"

namespace vessik::app {

/// One collection of one sorted folder.
struct LibraryPick {
  RecentSort sort;
  FootageCollection collection;

  /// The sort's key, "/", the collection's id.
  std::string id() const { return sort.id() + "/" + collection.id; }
  bool operator==(const LibraryPick&) const = default;
};

/// The collections of one name across folders.
struct LibraryKind {
  std::string name;  // as the first pick writes it
  std::vector<LibraryPick> picks;

  /// The name lower-cased.
  std::string id() const;
  /// The picks' paths added up (a file in two collections counts twice).
  int items() const;
  /// The picks' folders' display names, each once, in order.
  std::vector<std::string> folders() const;
  bool operator==(const LibraryKind&) const = default;
};

/// A sort with its collections now (none: away, or nothing saved for its folder).
using SortCollections = std::pair<RecentSort, std::optional<ShootCollections>>;

/// A sort with its collections now, without copies (none: away, or nothing saved).
struct SortCollectionsRef {
  const RecentSort* sort;
  const ShootCollections* collections;
};

/// Every collection that is not "other" and holds a file, sort by sort in order.
std::vector<LibraryPick> libraryPicks(const std::vector<SortCollections>& sorts);
std::vector<LibraryPick> libraryPicks(const std::vector<SortCollectionsRef>& sorts);
/// The picks of trips ("trip-" ids), in order.
std::vector<LibraryPick> libraryTrips(const std::vector<LibraryPick>& picks);
/// The other picks grouped by their lower-cased name; more items first, then by name in plain
/// string order.
std::vector<LibraryKind> libraryKinds(const std::vector<LibraryPick>& picks);
/// The picks whose name holds the query (trimmed of spaces and tabs, lower-cased); none for a
/// blank query.
std::vector<LibraryPick> libraryHits(const std::vector<LibraryPick>& picks, std::string_view query);

}  // namespace vessik::app
