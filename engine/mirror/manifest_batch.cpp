#include "engine/mirror/manifest_batch.hpp"

#include <utility>

namespace vessik {

ManifestBatch::ManifestBatch(std::filesystem::path root, Manifest manifest, Limits limits)
    : root_(std::move(root)), manifest_(std::move(manifest)), limits_(limits) {}

bool ManifestBatch::add(ManifestEntry entry) {
  ++files_;
  bytes_ += entry.size;
  manifest_.entries.push_back(std::move(entry));
  return files_ >= limits_.files || bytes_ >= limits_.bytes;
}

void ManifestBatch::write() {
  Manifest::appendEntries(manifest_.entries, root_);
  files_ = 0;
  bytes_ = 0;
}

}  // namespace vessik
