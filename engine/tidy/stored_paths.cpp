#include "engine/tidy/stored_paths.hpp"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "engine/collections/shoot_collections.hpp"
#include "engine/core/log.hpp"

namespace vessik::Tidy {

namespace fs = std::filesystem;

namespace {

bool holdsFile(const fs::path& reached, const std::string& path, std::int64_t size) {
  return Manifest::stillOnDisk(reached, path, size) == Manifest::OnDisk::there;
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

bool followMoves(std::vector<ManifestEntry>& entries, const MoveLog& log, const fs::path& reached) {
  std::unordered_map<std::string, std::vector<std::string>> linked;
  for (const MoveRun& run : log.runs) {
    for (const TidyMove& move : run.moves) {
      linked[move.from].push_back(move.to);
      linked[move.to].push_back(move.from);
    }
  }
  if (linked.empty()) return false;

  std::unordered_map<std::string, std::size_t> recordedAt;  // path -> index of its entry
  for (std::size_t i = 0; i < entries.size(); ++i) recordedAt.emplace(entries[i].path, i);
  std::vector<std::size_t> outOfLine;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ManifestEntry& entry = entries[i];
    if (linked.contains(entry.path) && !holdsFile(reached, entry.path, entry.size)) {
      outOfLine.push_back(i);
    }
  }
  std::vector<bool> dropped(entries.size(), false);

  // Whether entry i found its file: at the nearest linked path holding a file of its size that no
  // other entry records (or where an entry records the same bytes, which makes it a repeat).
  const auto follow = [&](std::size_t i) {
    ManifestEntry& entry = entries[i];
    std::unordered_set<std::string> seen{entry.path};
    std::deque<std::string> next{entry.path};
    while (!next.empty()) {
      const std::string at = std::move(next.front());
      next.pop_front();
      for (const std::string& other : linked[at]) {
        if (!seen.insert(other).second) continue;
        next.push_back(other);
        if (!holdsFile(reached, other, entry.size)) continue;
        auto recorded = recordedAt.find(other);
        if (recorded == recordedAt.end()) {
          if (auto own = recordedAt.find(entry.path); own != recordedAt.end() && own->second == i) {
            recordedAt.erase(own);
          }
          entry.path = other;
          recordedAt.emplace(other, i);
          return true;
        }
        if (entries[recorded->second].sha256 == entry.sha256) {
          if (auto own = recordedAt.find(entry.path); own != recordedAt.end() && own->second == i) {
            recordedAt.erase(own);
          }
          dropped[i] = true;
          return true;
        }
      }
    }
    return false;
  };
  // Again while any entry moved: an entry that left a path frees it for another one.
  bool changed = false;
  for (bool moved = true; moved && !outOfLine.empty();) {
    moved = false;
    std::erase_if(outOfLine, [&](std::size_t i) {
      if (!follow(i)) return false;
      moved = true;
      return true;
    });
    changed = changed || moved;
  }
  if (changed) {
    std::size_t i = 0;
    std::erase_if(entries, [&](const ManifestEntry&) { return dropped[i++]; });
  }
  return changed;
}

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
                  const std::optional<fs::path>& notesFolder, const MoveLog& log,
                  const fs::path& reached) {
  const bool anyMoves = std::any_of(log.runs.begin(), log.runs.end(),
                                    [](const MoveRun& run) { return !run.moves.empty(); });
  if (map.empty() && !anyMoves) return;
  const fs::path at = reached.empty() ? root : reached;
  Manifest::rewriteEntries(root, at, [&](std::vector<ManifestEntry>& entries) {
    bool changed = false;
    for (auto& entry : entries) {
      if (auto it = map.find(entry.path); it != map.end()) {
        entry.path = it->second;
        changed = true;
      }
    }
    return followMoves(entries, log, at) || changed;
  });
  if (!map.empty()) rewriteCollections(at, map, notesFolder);
}

}  // namespace vessik::Tidy
