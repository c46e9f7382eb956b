#include "engine/tidy/stored_paths.hpp"

#include <mutex>

#include "engine/backup/store/file_tools.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/collections/shoot_collections.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/log.hpp"

namespace vessik::Tidy {

namespace fs = std::filesystem;

namespace {

void rewriteManifest(const fs::path& root, const std::map<std::string, std::string>& map) {
  fs::path file = Manifest::fileURL(root);
  std::lock_guard lock(Manifest::folderLock(root));
  auto bytes = readWholeFile(file);
  if (!bytes) return;
  Manifest manifest;
  try {
    manifest = decodeManifest(*bytes);
  } catch (const std::exception&) {
    // Its records must not be lost: leave the file exactly as it is.
    logf("tidy leaves an unreadable manifest unchanged: {}", file.string());
    return;
  }
  for (auto& entry : manifest.entries) {
    if (auto it = map.find(entry.path); it != map.end()) entry.path = it->second;
  }
  try {
    writeDataAtomically(encodeManifest(manifest), file);
  } catch (const std::exception& error) {
    logf("tidy could not rewrite the paths of {}: {}", file.string(), error.what());
  }
}

void rewriteCollections(const fs::path& root, const std::map<std::string, std::string>& map,
                        const std::optional<fs::path>& notesFolder) {
  // Missing or undecodable: nothing to follow, and nothing is written.
  auto all = ShootCollections::load(root, notesFolder);
  for (auto& [key, value] : all) {
    for (auto& collection : value.collections) collection = remapCollection(collection, map);
    try {
      ShootCollections::save(value, root, notesFolder);
    } catch (const std::exception& error) {
      logf("tidy could not rewrite the collections of {}: {}", root.string(), error.what());
    }
  }
}

}  // namespace

FootageCollection remapCollection(const FootageCollection& collection,
                                  const std::map<std::string, std::string>& map) {
  std::vector<std::string> paths = collection.paths;
  for (auto& path : paths) {
    if (auto it = map.find(path); it != map.end()) path = it->second;
  }
  return FootageCollection(collection.id, collection.name, collection.code, collection.source,
                           std::move(paths));
}

void rewritePaths(const fs::path& root, const std::map<std::string, std::string>& map,
                  const std::optional<fs::path>& notesFolder) {
  if (map.empty()) return;
  rewriteManifest(root, map);
  rewriteCollections(root, map, notesFolder);
}

}  // namespace vessik::Tidy
