#pragma once
// After an in-place tidy or an undo, the folder's records that name files by path (its root
// manifest and its collections) are brought in step with where the files now are. Best effort.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "engine/collections/footage_collection.hpp"

namespace vessik::Tidy {

/// Rewrites every path that is a key of map (old -> new relative path) in root's
/// "vessik-manifest.json" (under the manifest's folder lock, so a backup appending at the same time
/// loses nothing) and in the collections file of notesFolder (root's "Vessik Notes" when none).
/// Nothing is written for an empty map; a manifest or collections file that cannot be read is
/// left as it is. Never fails.
void rewritePaths(const std::filesystem::path& root, const std::map<std::string, std::string>& map,
                  const std::optional<std::filesystem::path>& notesFolder);

/// The collection with every path that is a key of map replaced by its value, paths then sorted;
/// id, name, code and source kept.
FootageCollection remapCollection(const FootageCollection& collection,
                                  const std::map<std::string, std::string>& map);

}  // namespace vessik::Tidy
