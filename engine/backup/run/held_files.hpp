#pragma once
// Engine-internal: what each copy of a run holds of the items' sizes, looked up by the item's
// fingerprint, name or hash in constant time. A card whose files share one size (and, from several
// folders, their names) would otherwise compare every item with every file of that size.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/backup/plan/prepared.hpp"

namespace vessik {

class HeldFiles {
 public:
  /// The entries prepared for each copy, by size.
  explicit HeldFiles(const std::map<int, EntriesBySize>& bySize);

  /// A file placed on the copy: later items find it.
  void add(int copy, const ManifestEntry& entry);

  /// The copy seems to hold the file: an entry of its size whose fingerprint is the file's (when
  /// both have one), else whose original name is the file's name.
  bool seemsToHold(int copy, std::int64_t size, const std::optional<std::string>& fingerprint,
                   const std::string& name) const;

  /// The copy's first entry, in manifest order, of the size with the fingerprint or the hash;
  /// nullptr when none. Valid until the next add.
  const ManifestEntry* withFingerprint(int copy, std::int64_t size, const std::string& fp) const;
  const ManifestEntry* withHash(int copy, std::int64_t size, const std::string& sha) const;

 private:
  struct Copy {
    std::deque<ManifestEntry> entries;
    std::unordered_set<std::int64_t> sizes;
    // size + "\0" + text -> the first entry's index
    std::unordered_map<std::string, std::size_t> byHash;
    std::unordered_map<std::string, std::size_t> byFingerprint;
    std::unordered_set<std::string> names;           // of every entry
    std::unordered_set<std::string> namesWithoutFp;  // of entries without a fingerprint
  };
  static std::string key(std::int64_t size, std::string_view text);
  const Copy* copyOf(int copy) const;
  /// The entry that index of copy maps (size, text) to, or nullptr.
  const ManifestEntry* entryBy(int copy,
                               std::unordered_map<std::string, std::size_t> Copy::*index,
                               std::int64_t size, std::string_view text) const;

  std::map<int, Copy> copies_;
};

}  // namespace vessik
