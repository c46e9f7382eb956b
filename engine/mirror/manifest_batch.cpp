/*
 * Queues manifest entries and appends them in batches; add() only reports that a batch is due, so
 * the caller must call write(), also for a last partial batch.
 */
#include "engine/mirror/manifest_batch.hpp"

#include <algorithm>
#include <utility>

namespace vessik {

ManifestBatch::ManifestBatch(std::filesystem::path root, Limits limits)
    : ManifestBatch(root, root, limits) {}

ManifestBatch::ManifestBatch(std::filesystem::path named, std::filesystem::path reached,
                             Limits limits)
    : root_(std::move(reached)),
      named_(std::move(named)),
      limits_(limits),
      lastWrite_(std::chrono::steady_clock::now()) {}

bool ManifestBatch::add(ManifestEntry entry) {
  pending_.push_back(std::move(entry));
  const std::chrono::duration<double> since = std::chrono::steady_clock::now() - lastWrite_;
  // recorded_ is 0 until the first write; with limits_.files 64, 6400 recorded entries give 200,
  // and 64000 give 1024, not 2000.
  const std::size_t files =
      std::max(static_cast<std::size_t>(limits_.files), std::min(recorded_ / 32, journalRecords));
  return pending_.size() >= files || since.count() >= limits_.seconds;
}

void ManifestBatch::write() {
  recorded_ = Manifest::appendEntries(pending_, named_, root_);
  pending_.clear();
  lastWrite_ = std::chrono::steady_clock::now();
}

}  // namespace vessik
