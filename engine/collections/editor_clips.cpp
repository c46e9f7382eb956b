/*
 * Flattens a folder's collections into one list of clips for the editor exports. It first maps
 * each path key to the collections that hold it, then walks the collections again and makes a clip
 * at a path's first appearance, filled from its note when there is one. Paths are matched through
 * plainKey throughout, so a lookup with the raw path could miss.
 */
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "engine/collections/editor_export.hpp"
#include "engine/collections/periods.hpp"
#include "engine/collections/plain_order.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/notes/file_note.hpp"

namespace vessik::EditorExport {

std::vector<Clip> gatherClips(const ShootCollections& collections,
                              const std::vector<FileNote>& notes,
                              const std::filesystem::path& folder,
                              const std::optional<std::set<std::string>>& chosen) {
  using Collections::plainKey;
  const Collections::NotesByPath byPath = Collections::notesByPath(notes);

  std::optional<std::unordered_set<std::string>> wanted;
  if (chosen) {
    // Set even when chosen is empty, which filters out every file; no chosen set at all means no
    // filter.
    wanted.emplace();
    for (const auto& path : *chosen) wanted->insert(plainKey(path));
  }

  // The names of the collections holding each path, in collection order, each collection once.
  std::unordered_map<std::string, std::vector<std::string>> namesOf;
  // Done before any clip is made, because a clip also lists collections that come later than the
  // one where it is first met, whether or not the other files there were chosen.
  for (const auto& collection : collections.collections) {
    std::unordered_set<std::string> inThis;
    for (const auto& path : collection.paths) {
      std::string key = plainKey(path);
      if (inThis.insert(key).second) namesOf[std::move(key)].push_back(collection.name);
    }
  }

  std::vector<Clip> clips;
  std::unordered_set<std::string> given;
  for (const auto& collection : collections.collections) {
    for (const auto& path : collection.paths) {
      std::string key = plainKey(path);
      if (wanted && !wanted->count(key)) continue;
      if (given.count(key)) continue;
      // A stored path comes from a file on the drive: it must not name a file outside the folder.
      auto url = joinInside(folder, path);
      if (!url) continue;
      given.insert(key);

      Clip clip;
      clip.url = std::move(*url);
      if (auto it = byPath.find(key); it != byPath.end()) {
        const FileNote& note = *it->second;
        if (note.kind == FileNote::Kind::clip) {
          // A clip whose length is missing or not finite gets 5.0 seconds, while a photo keeps no
          // length.
          const bool usable = note.seconds && std::isfinite(*note.seconds);
          clip.seconds = usable ? *note.seconds : defaultSeconds;
        }
        clip.width = note.width;
        clip.height = note.height;
        clip.audio = note.audio.value_or(false);
      }
      clip.collections = namesOf[key];
      clips.push_back(std::move(clip));
    }
  }
  return clips;
}

}  // namespace vessik::EditorExport
