/*
 * Answers questions about a folder's collections and edits them in place. Ids and paths are
 * compared in plain form, so canonically equivalent spellings count as the same. An edit checks
 * its arguments first and returns false before anything has changed; new codes are made against
 * those of the other collections. One path may stand in several collections, which is why a merge
 * drops repeats and a removal hands on just the paths that no remaining collection holds.
 */
#include "engine/collections/shoot_collections.hpp"

#include <map>
#include <set>
#include <unordered_set>

#include "engine/collections/collection_codes.hpp"
#include "engine/collections/plain_order.hpp"
#include "engine/core/text.hpp"

namespace vessik {

namespace {

using Collections::plainEqual;
using Collections::plainKey;

constexpr std::size_t mainCollectionFewestPaths = 60;
constexpr double mainCollectionShare = 0.8;

// Index of the first collection with the id, or npos.
std::size_t indexOf(const std::vector<FootageCollection>& list, std::string_view id) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (plainEqual(list[i].id, id)) return i;
  }
  return std::string::npos;
}

std::set<std::string> codesExcept(const std::vector<FootageCollection>& list, std::size_t skip) {
  std::set<std::string> codes;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // No index equals npos, so passing npos as skip collects the codes of the whole list.
    if (i != skip) codes.insert(list[i].code);
  }
  return codes;
}

// The paths, each once (first spelling kept), in plain string order.
std::vector<std::string> distinctSorted(const std::vector<std::string>& paths) {
  std::unordered_set<std::string> seen;
  std::vector<std::string> out;
  for (const auto& path : paths) {
    if (seen.insert(plainKey(path)).second) out.push_back(path);
  }
  Collections::sortPlain(out);
  return out;
}

}  // namespace

std::optional<FootageCollection> ShootCollections::collection(std::string_view id) const {
  std::size_t at = indexOf(collections, id);
  if (at == std::string::npos) return std::nullopt;
  return collections[at];
}

std::vector<std::string> ShootCollections::allPaths() const {
  std::vector<std::string> all;
  for (const auto& collection : collections) {
    all.insert(all.end(), collection.paths.begin(), collection.paths.end());
  }
  return distinctSorted(all);
}

std::vector<FootageCollection> ShootCollections::collectionsContaining(
    std::string_view path) const {
  std::vector<FootageCollection> out;
  for (const auto& collection : collections) {
    for (const auto& held : collection.paths) {
      if (plainEqual(held, path)) {
        out.push_back(collection);
        // One match is enough; without the break a collection listing the path twice would be
        // returned twice.
        break;
      }
    }
  }
  return out;
}

std::optional<FootageCollection> ShootCollections::mainCollection() const {
  const std::size_t distinct = allPaths().size();
  if (distinct == 0) return std::nullopt;
  for (const auto& collection : collections) {
    // Both limits must hold. Of 100 distinct paths a collection needs 80; of 70, a share of 56
    // would do, but the floor of 60 decides.
    const std::size_t count = collection.paths.size();
    if (count >= mainCollectionFewestPaths &&
        static_cast<double>(count) >= mainCollectionShare * static_cast<double>(distinct)) {
      return collection;
    }
  }
  return std::nullopt;
}

bool ShootCollections::rename(std::string_view id, std::string_view name) {
  const std::string_view trimmed = trimWhitespace(name);
  if (trimmed.empty()) return false;
  const std::size_t at = indexOf(collections, id);
  if (at == std::string::npos) return false;
  FootageCollection& collection = collections[at];
  // The collection's own present code is left out of the taken ones, so it does not stand in the
  // way of the new code.
  collection.code = Collections::makeCode(trimmed, codesExcept(collections, at));
  collection.name = std::string(trimmed);
  // From here on applySuggestedName refuses this collection, so a suggestion cannot replace the
  // user's name.
  collection.source = FootageCollection::Source::user;
  return true;
}

bool ShootCollections::applySuggestedName(std::string_view id, std::string_view name) {
  const std::size_t at = indexOf(collections, id);
  if (at == std::string::npos) return false;
  FootageCollection& collection = collections[at];
  if (collection.source == FootageCollection::Source::user) return false;
  // "Lisbon, March" gives "Lisbon" as the base of the code, while the full text becomes the name.
  // Without a ", " find returns npos and substr keeps the whole name.
  const std::string_view base = name.substr(0, name.find(", "));
  collection.code = Collections::makeCode(base, codesExcept(collections, at));
  collection.name = std::string(name);
  collection.source = FootageCollection::Source::guess;
  return true;
}

bool ShootCollections::merge(std::string_view sourceId, std::string_view targetId) {
  if (plainEqual(sourceId, targetId) || plainEqual(sourceId, FootageCollection::otherID)) {
    return false;
  }
  const std::size_t source = indexOf(collections, sourceId);
  const std::size_t target = indexOf(collections, targetId);
  if (source == std::string::npos || target == std::string::npos) return false;

  // The target's paths go first, so where both collections hold a path in different spellings,
  // distinctSorted keeps the target's.
  std::vector<std::string> joined = collections[target].paths;
  joined.insert(joined.end(), collections[source].paths.begin(), collections[source].paths.end());
  collections[target].paths = distinctSorted(joined);
  // Erasing shifts the later elements, so it must come after the last use of the index target.
  std::erase_if(collections,
                [&](const FootageCollection& c) { return plainEqual(c.id, sourceId); });
  return true;
}

bool ShootCollections::remove(std::string_view id) {
  if (plainEqual(id, FootageCollection::otherID)) return false;
  const std::size_t at = indexOf(collections, id);
  if (at == std::string::npos) return false;
  // A copy, because the erase below destroys the collection that owns these paths.
  const std::vector<std::string> removedPaths = collections[at].paths;
  std::erase_if(collections, [&](const FootageCollection& c) { return plainEqual(c.id, id); });

  // Filled after the erase, so it reflects the remaining collections alone; filled earlier, it
  // would contain the removed paths too and no orphan would be found.
  std::unordered_set<std::string> kept;
  for (const auto& collection : collections) {
    for (const auto& path : collection.paths) kept.insert(plainKey(path));
  }
  std::vector<std::string> orphans;
  for (const auto& path : removedPaths) {
    if (!kept.count(plainKey(path))) orphans.push_back(path);
  }
  if (orphans.empty()) return true;

  const std::size_t other = indexOf(collections, FootageCollection::otherID);
  if (other != std::string::npos) {
    std::vector<std::string>& paths = collections[other].paths;
    // kept covers "other" as well, so an orphan is never a path that "other" already holds.
    paths.insert(paths.end(), orphans.begin(), orphans.end());
    Collections::sortPlain(paths);
    return true;
  }
  // Goes to the end of the list, the same place that a fresh guess gives "other".
  collections.emplace_back(
      std::string(FootageCollection::otherID), "Other",
      Collections::makeCode("Other", codesExcept(collections, std::string::npos)),
      FootageCollection::Source::files, std::move(orphans));
  return true;
}

namespace Collections {

std::string busiestFolder(const std::vector<std::string>& paths) {
  std::map<std::string, std::size_t> counts;  // by plain key
  std::map<std::string, std::string> spelling;
  for (const auto& path : paths) {
    const std::size_t slash = path.rfind('/');
    // Only the direct parent counts: "a/b/x.mov" counts for "a/b" and not for "a". A path without
    // a slash lies in the root, whose folder is "".
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string key = plainKey(folder);
    ++counts[key];
    // emplace keeps the first spelling seen for a key, and that spelling is what the caller gets
    // back.
    spelling.emplace(key, folder);
  }
  // Keys iterate in plain string order, so the first folder with the most paths wins a tie.
  std::string best;
  std::size_t bestCount = 0;
  for (const auto& [key, count] : counts) {
    if (count > bestCount) {
      best = spelling[key];
      bestCount = count;
    }
  }
  return best;
}

}  // namespace Collections

}  // namespace vessik
