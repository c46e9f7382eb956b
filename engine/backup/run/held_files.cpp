/*
 * Indexes the manifest entries of each copy so that a file can be matched without scanning its
 * size group. The constructor feeds the prepared entries through add, the same path later
 * placements take, so both kinds are found alike. Look-ups go through copyOf and change nothing; a
 * copy number without a record yields false or nullptr.
 */
#include "engine/backup/run/held_files.hpp"

namespace vessik {

HeldFiles::HeldFiles(const std::map<int, EntriesBySize>& bySize) {
  for (const auto& [copy, sizes] : bySize) {
    // Each size's list is in manifest order; across sizes the order does not matter, as every
    // look-up names one size.
    for (const auto& [size, entries] : sizes) {
      for (const ManifestEntry& entry : entries) add(copy, entry);
    }
    copies_[copy];
  }
}

std::string HeldFiles::key(std::int64_t size, std::string_view text) {
  // The decimal size holds no NUL, so the first NUL ends it: size 12 with "3a" and size 123 with
  // "a" give different keys.
  std::string out = std::to_string(size);
  out += '\0';
  out += text;
  return out;
}

void HeldFiles::add(int copy, const ManifestEntry& entry) {
  Copy& held = copies_[copy];
  // Taken before the push, this is the new entry's own position.
  const std::size_t index = held.entries.size();
  held.entries.push_back(entry);
  held.sizes.insert(entry.size);
  // try_emplace leaves an existing key alone, so a duplicate hash still leads to the entry added
  // earliest.
  held.byHash.try_emplace(key(entry.size, entry.sha256), index);
  held.names.insert(key(entry.size, entry.originalName));
  if (entry.fingerprint) {
    held.byFingerprint.try_emplace(key(entry.size, *entry.fingerprint), index);
  } else {
    held.namesWithoutFp.insert(key(entry.size, entry.originalName));
  }
}

const HeldFiles::Copy* HeldFiles::copyOf(int copy) const {
  auto found = copies_.find(copy);
  return found == copies_.end() ? nullptr : &found->second;
}

bool HeldFiles::seemsToHold(int copy, std::int64_t size,
                            const std::optional<std::string>& fingerprint,
                            const std::string& name) const {
  const Copy* held = copyOf(copy);
  // An unknown size ends here, before any key string is built.
  if (!held || !held->sizes.contains(size)) return false;
  // Without a fingerprint to compare, the name is checked against every entry, fingerprinted ones
  // included.
  if (!fingerprint) return held->names.contains(key(size, name));
  // Entries with a fingerprint are compared by it, the others by name.
  return held->byFingerprint.contains(key(size, *fingerprint)) ||
         held->namesWithoutFp.contains(key(size, name));
}

const ManifestEntry* HeldFiles::entryBy(int copy,
                                        std::unordered_map<std::string, std::size_t> Copy::*index,
                                        std::int64_t size, std::string_view text) const {
  const Copy* held = copyOf(copy);
  if (!held) return nullptr;
  auto found = (held->*index).find(key(size, text));
  return found == (held->*index).end() ? nullptr : &held->entries[found->second];
}

const ManifestEntry* HeldFiles::withFingerprint(int copy, std::int64_t size,
                                                const std::string& fp) const {
  return entryBy(copy, &Copy::byFingerprint, size, fp);
}

const ManifestEntry* HeldFiles::withHash(int copy, std::int64_t size,
                                         const std::string& sha) const {
  return entryBy(copy, &Copy::byHash, size, sha);
}

}  // namespace vessik
