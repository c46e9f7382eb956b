#pragma once
// The manifests this process has read, kept while their file is unchanged on disk: the same path,
// device, inode, size and modification time. Planning again after every edit of a run's names
// then reads a copy's manifest without parsing it again. Entries are held packed (about 40% of
// the memory of ManifestEntry values), the most recently used few manifests only.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <unordered_set>
#include <vector>

#include "engine/backup/store/manifest.hpp"

namespace vessik::manifest_cache {

/// What Manifest::load gives for the folder, parsed only when the file changed since it was last
/// read or written here. Never fails.
Manifest load(const std::filesystem::path& folder);

/// The entries of the folder's manifest whose size is in sizes, in manifest order: load()'s
/// entries filtered, without making the others. Never fails.
std::vector<ManifestEntry> entriesOfSizes(const std::filesystem::path& folder,
                                          const std::unordered_set<std::int64_t>& sizes);

/// The folder's manifest when its file is readable and unchanged since the cache last saw it;
/// nullopt otherwise (missing, unreadable, changed or not cached).
std::optional<Manifest> unchanged(const std::filesystem::path& folder);

/// Records that manifest is what the folder's manifest file now holds: just written there as
/// fileSize bytes (a file of another size is left to be read again).
void stored(const std::filesystem::path& folder, const Manifest& manifest, std::size_t fileSize);

/// Forgets every manifest.
void clear();

}  // namespace vessik::manifest_cache
