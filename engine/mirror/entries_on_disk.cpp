/*
 * Picks the manifest entries whose files still stand on disk and keeps just a part number and a
 * position for each. The accessors look that pair up in parts_, so kept_ means nothing without the
 * parts it was built from.
 */
#include "engine/mirror/entries_on_disk.hpp"

namespace vessik {

EntriesOnDisk::EntriesOnDisk(const std::filesystem::path& root,
                             const std::unordered_set<std::int64_t>* sizes) {
  std::unordered_set<std::int64_t> every;
  // With no sizes given, the held manifest's own sizes are collected; if none is held the set
  // stays empty.
  if (!sizes) {
    if (auto held = manifest_cache::held(root, root)) {
      held->forEach([&every](const ManifestEntry& entry) { every.insert(entry.size); });
    }
    sizes = &every;
  }
  parts_ = manifest_cache::sharedEntriesOfSizes(root, *sizes);
  int refused = 0;
  for (std::uint32_t p = 0; p < parts_.size(); ++p) {
    const PackedEntries& entries = *parts_[p].part;
    for (std::uint32_t position : parts_[p].positions) {
      switch (
          Manifest::stillOnDisk(root, entries.textsAt(position).path, entries.sizeAt(position))) {
        case Manifest::OnDisk::there:
          kept_.push_back(At{p, position});
          break;
        case Manifest::OnDisk::outside:
          // Counted for the one logOutside call after the loop, whereas a gone entry is dropped
          // uncounted.
          ++refused;
          break;
        case Manifest::OnDisk::gone:
          break;
      }
    }
  }
  Manifest::logOutside(root, refused);
}

std::int64_t EntriesOnDisk::sizeAt(std::size_t i) const {
  return part(i).sizeAt(kept_[i].position);
}

std::string_view EntriesOnDisk::pathAt(std::size_t i) const {
  return part(i).textsAt(kept_[i].position).path;
}

std::string_view EntriesOnDisk::shaAt(std::size_t i) const {
  return part(i).textsAt(kept_[i].position).sha256;
}

ManifestEntry EntriesOnDisk::entryAt(std::size_t i) const {
  return part(i).entryAt(kept_[i].position);
}

}  // namespace vessik
