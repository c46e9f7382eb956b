#include "engine/mirror/manifest_batch.hpp"

#include <utility>

namespace vessik {

ManifestBatch::ManifestBatch(std::filesystem::path root, Manifest manifest, Limits limits)
    : root_(std::move(root)),
      manifest_(std::move(manifest)),
      limits_(limits),
      lastWrite_(std::chrono::steady_clock::now()) {}

bool ManifestBatch::add(ManifestEntry entry) {
  ++files_;
  manifest_.entries.push_back(std::move(entry));
  const std::chrono::duration<double> since = std::chrono::steady_clock::now() - lastWrite_;
  return files_ >= limits_.files || since.count() >= limits_.seconds;
}

void ManifestBatch::write() {
  Manifest::appendEntries(manifest_.entries, root_);
  files_ = 0;
  lastWrite_ = std::chrono::steady_clock::now();
}

}  // namespace vessik
