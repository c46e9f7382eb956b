#pragma once
// The manifests this process has read, kept while their files are unchanged on disk.
// Unchanged: the same path, device, inode, size and modification time. Planning again after every
// edit of a run's names then reads a copy's manifest without parsing it. Entries are held packed,
// the most recently used few manifests only.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/backup/store/manifest.hpp"
#include "engine/backup/store/packed_entries.hpp"

namespace vessik::manifest_cache {

/// What Manifest::load gives for the folder, parsed only when the file changed since it was last
/// read or written here. Never fails.
Manifest load(const std::filesystem::path& folder);

/// The entries of the folder's manifest whose size is in sizes, in manifest order: load()'s
/// entries filtered, without making the others. Never fails.
std::vector<ManifestEntry> entriesOfSizes(const std::filesystem::path& folder,
                                          const std::unordered_set<std::int64_t>& sizes);

/// Entries at those positions (in order) of a packed part the cache holds, shared with it: they
/// stay valid however long they are held, even once the cache lets the manifest go.
struct SharedEntries {
  std::shared_ptr<const PackedEntries> part;
  std::vector<std::uint32_t> positions;
};
/// The same entries as entriesOfSizes, left packed where the cache holds them. Never fails.
std::vector<SharedEntries> sharedEntriesOfSizes(const std::filesystem::path& folder,
                                                const std::unordered_set<std::int64_t>& sizes);

/// Reads the folder's manifest into the cache unless the cache holds that state of the file
/// already, so that the calls above find it there. A file in the writer's form is held by its
/// entries' sizes and keys only: the entries of the sizes asked for are read from it when asked.
/// Never fails.
void warm(const std::filesystem::path& folder);

/// The hash Held::forEachKeyHash gives for an entry's path and hash.
std::uint64_t keyHash(std::string_view path, std::string_view sha);

/// What identifies one state of a file on disk.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified = 0;  // nanoseconds

  static FileStamp of(const struct stat& st);
  bool operator==(const FileStamp&) const = default;
};

/// The folder's manifest file as the cache holds it (read and parsed first when it is not held or
/// changed): the state of the file it was read from, whether that file is a manifest, its version,
/// and its entries one by one. The file is opened at reached (the folder as reached through a
/// handle held on it) and known by folder. nullopt when there is no file or it cannot be opened or
/// read now, with the system's error in *error when given.
struct Held {
  FileStamp stamp;
  bool readable = false;  // false: the file is there but is not a manifest (no entries)
  /// The file is byte for byte what the writer writes (encodeManifest) for its entries.
  bool ownLayout = false;
  /// Set when the file is the writer's form through its entries up to here (the end of the last
  /// one) and then breaks off, as an append in place cut short leaves it: readable, holding those
  /// entries, version 1.
  std::optional<off_t> tornAt;
  /// With tornAt: what follows holds no entry's end, as what an append wrote before it was cut
  /// short never does: the next write cuts it there. Otherwise the file was damaged there (or
  /// written otherwise), and is kept aside before it is written.
  bool tornClean = false;
  int version = 1;
  std::size_t count = 0;
  /// Calls each with every entry's keyHash, in manifest order.
  std::function<void(const std::function<void(std::uint64_t)>& each)> forEachKeyHash;
  /// The entries' texts are held: forEach and forEachKey are set. Always so unless keysEnough.
  bool whole = true;
  /// Calls each with every entry in manifest order (made one at a time from the packed form).
  std::function<void(const std::function<void(const ManifestEntry&)>& each)> forEach;
  /// Calls each with every entry's path and hash, without making the entries.
  std::function<void(const std::function<void(std::string_view path, std::string_view sha)>&)>
      forEachKey;
};
/// keysEnough: the caller needs no entry's texts (forEachKeyHash only): a file held by its keys
/// is not read again for them.
std::optional<Held> held(const std::filesystem::path& folder, const std::filesystem::path& reached,
                         int* error = nullptr, bool keysEnough = false);

/// The entries packed as a reader of the file finds them again (dates in whole seconds).
std::shared_ptr<const PackedEntries> packedAsRead(const std::vector<const ManifestEntry*>& entries);

/// The folder's file, held as the state before, was extended by added (in order, packed as read)
/// and is now fileSize bytes, in the writer's own layout: the cache holds the longer list, sharing
/// added, without reading the file. countBefore: the entries the writer found in the file. Nothing
/// is held when before was not, or was held with another count (a reader of this process read the
/// file while it was being written in place), or the file now has another size (someone else's
/// write).
void extended(const std::filesystem::path& folder, const FileStamp& before,
              std::shared_ptr<const PackedEntries> added, std::size_t fileSize,
              std::size_t countBefore);

/// Records that a version 1 manifest holding entries (packed as read, shared) is what the folder's
/// manifest file now holds: just written there as fileSize bytes (a file of another size is left
/// to be read again).
void stored(const std::filesystem::path& folder, std::shared_ptr<const PackedEntries> entries,
            std::size_t fileSize);

/// Forgets every manifest.
void clear();

}  // namespace vessik::manifest_cache
