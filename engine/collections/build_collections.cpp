#include "engine/collections/footage_guess.hpp"
#include "engine/collections/shoot_collections.hpp"
#include "engine/notes/file_note.hpp"

namespace vessik {

ShootCollections ShootCollections::build(const std::optional<ShootCollections>& previous,
                                         std::string folder, const std::vector<FileNote>& notes,
                                         Date now) {
  ShootCollections out;
  out.collections = Collections::guess(notes, now);
  out.made = now;
  out.folder = std::move(folder);
  if (previous) {
    // Only the user's own names carry over, and only to ids the guess makes again.
    for (const auto& earlier : previous->collections) {
      if (earlier.source == FootageCollection::Source::user) out.rename(earlier.id, earlier.name);
    }
  }
  return out;
}

}  // namespace vessik
