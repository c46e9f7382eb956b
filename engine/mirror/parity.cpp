// Copy parity: the distinct verified contents each of two copies lacks of the other.

#include <unordered_set>

#include "engine/backup/records/destination.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/mirror/mirror.hpp"
#include "engine/mirror/parity_report.hpp"

namespace vessik {

namespace {

/// The entries of the copy's manifest whose files are still there with their recorded size.
std::vector<ManifestEntry> verifiedFiles(const Destination& copy) {
  return Manifest::entriesStillOnDisk(copy.url, Manifest::load(copy.url).entries);
}

std::unordered_set<std::string> hashesOf(const std::vector<ManifestEntry>& entries) {
  std::unordered_set<std::string> hashes;
  for (const auto& entry : entries) hashes.insert(entry.sha256);
  return hashes;
}

/// Count and bytes of the distinct contents of `entries` that `other` lacks; a content listed
/// twice counts once, with the size of its first entry.
std::pair<int, std::int64_t> onlyIn(const std::vector<ManifestEntry>& entries,
                                    const std::unordered_set<std::string>& other) {
  std::unordered_set<std::string> counted;
  int files = 0;
  std::int64_t bytes = 0;
  for (const auto& entry : entries) {
    if (other.count(entry.sha256) || !counted.insert(entry.sha256).second) continue;
    ++files;
    bytes += entry.size;
  }
  return {files, bytes};
}

}  // namespace

std::optional<ParityReport> parityOf(const EngineContext& context, const Destination& a,
                                     const Destination& b) {
  const VolumeInspector& volumes = *context.volumes;
  if (!volumes.isMounted(a.url) || !volumes.isMounted(b.url)) return std::nullopt;
  const auto onA = verifiedFiles(a);
  const auto onB = verifiedFiles(b);
  auto [missingOnB, bytesMissingOnB] = onlyIn(onA, hashesOf(onB));
  auto [missingOnA, bytesMissingOnA] = onlyIn(onB, hashesOf(onA));
  return ParityReport{missingOnB, bytesMissingOnB, missingOnA, bytesMissingOnA};
}

}  // namespace vessik
