#pragma once
// A drive's manifest entries whose files are still there, left packed where the manifest cache
// holds them: a drive of a hundred thousand files is not held again as one entry value per file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/backup/store/manifest.hpp"
#include "engine/backup/store/manifest_cache.hpp"

namespace vessik {

/// The entries of root's manifest of the sizes given (every size when none are given), in
/// manifest order, whose file is still at root with its recorded size: what
/// Manifest::entriesStillOnDisk keeps of them, and logged as it logs those outside root. Never
/// fails.
class EntriesOnDisk {
 public:
  EntriesOnDisk(const std::filesystem::path& root, const std::unordered_set<std::int64_t>* sizes);

  std::size_t size() const { return kept_.size(); }
  std::int64_t sizeAt(std::size_t i) const;
  /// Texts point into the entries held: valid while this lives.
  std::string_view pathAt(std::size_t i) const;
  std::string_view shaAt(std::size_t i) const;
  /// Entry i made whole.
  ManifestEntry entryAt(std::size_t i) const;

 private:
  struct At {
    std::uint32_t part;
    std::uint32_t position;
  };
  const PackedEntries& part(std::size_t i) const { return *parts_[kept_[i].part].part; }

  std::vector<manifest_cache::SharedEntries> parts_;
  std::vector<At> kept_;
};

}  // namespace vessik
