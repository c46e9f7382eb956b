#pragma once
// Engine-internal: what one copy holds of the items' sizes, looked up by the item's fingerprint,
// name or hash in constant time. A card whose files share one size (and, from several folders,
// their names) would otherwise compare every item with every file of that size. The entries stay
// packed: those read from the copy's manifest, and those placed since once a manifest write took
// them, are shared with the manifest cache, not copied, and the index holds 8 bytes a key.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/backup/store/manifest.hpp"
#include "engine/backup/store/packed_entries.hpp"

namespace vessik {

/// What a look-up finds of an entry: its hash and its path below the copy's root.
struct HeldEntry {
  std::string sha256;
  std::string path;
};

class HeldFiles {
 public:
  /// The entries at those positions of a packed part held elsewhere too: kept by sharing it.
  void addShared(std::shared_ptr<const PackedEntries> part,
                 const std::vector<std::uint32_t>& positions);
  /// One entry, copied in (a file placed on the copy: later items find it).
  void add(const ManifestEntry& entry);
  /// The entries copied in since the last adopt that part holds too (a manifest write took them,
  /// and the manifest cache keeps part): held through part from now on, their own copies let go.
  /// Entries part lacks stay copied in. Look-ups find what they found before, in the same order.
  void adopt(std::shared_ptr<const PackedEntries> part);
  /// Room for that many keys more (two an entry, three with a fingerprint), made at once: an
  /// index that outgrows its room indexes every entry again.
  void reserve(std::size_t keys);

  std::size_t count() const { return refs_.size(); }
  /// Whether any entry has that size.
  bool holdsSize(std::int64_t size) const { return sizes_.contains(size); }

  /// The copy seems to hold the file: an entry of its size whose fingerprint is the file's (when
  /// both have one), else whose original name is the file's name.
  bool seemsToHold(std::int64_t size, const std::optional<std::string>& fingerprint,
                   std::string_view name) const;
  /// The paths of the entries that make seemsToHold true, in manifest order, limit at most.
  std::vector<std::string> lookalikes(std::int64_t size,
                                      const std::optional<std::string>& fingerprint,
                                      std::string_view name, std::size_t limit) const;
  /// Calls found(sha256, path) for the same entries among the first `among` only (those held
  /// before a run added the files it placed), in manifest order: the texts are the index's own,
  /// valid until it next changes.
  template <typename Found>
  void eachLookalike(std::int64_t size, const std::optional<std::string>& fingerprint,
                     std::string_view name, std::size_t limit, std::size_t among,
                     const Found& found) const {
    for (std::uint32_t ref : lookalikeRefs(size, fingerprint, name, limit, among)) {
      const PackedEntries::Texts texts = textsOf(refs_[ref]);
      found(texts.sha256, texts.path);
    }
  }

  /// The first entry, in manifest order, of the size with the fingerprint or the hash.
  std::optional<HeldEntry> withFingerprint(std::int64_t size, std::string_view fingerprint) const;
  std::optional<HeldEntry> withHash(std::int64_t size, std::string_view sha) const;

  /// Every entry of the size made whole, in manifest order.
  std::vector<ManifestEntry> entriesOfSize(std::int64_t size) const;

  /// The same entries in the same order.
  bool operator==(const HeldFiles& other) const;

 private:
  enum class Key : std::uint64_t { hash = 1, name = 2, fingerprint = 3 };
  struct Ref {
    std::uint32_t part = 0;
    std::uint32_t position = 0;
  };
  static std::uint64_t hashOf(Key kind, std::int64_t size, std::string_view text);
  void index(std::uint32_t ref);
  /// The index made anew with that many slots, of the first refs entries.
  void regrow(std::size_t slots, std::uint32_t refs);
  void insert(std::uint64_t hash, std::uint32_t ref);
  /// Calls found(ref) for every entry whose key of that kind is (size, text), in no set order.
  template <typename Found>
  void each(Key kind, std::int64_t size, std::string_view text, const Found& found) const;
  PackedEntries::Texts textsOf(Ref ref) const { return parts_[ref.part]->textsAt(ref.position); }
  std::int64_t sizeOf(Ref ref) const { return parts_[ref.part]->sizeAt(ref.position); }
  std::optional<HeldEntry> first(Key kind, std::int64_t size, std::string_view text) const;
  std::vector<std::uint32_t> lookalikeRefs(std::int64_t size,
                                           const std::optional<std::string>& fingerprint,
                                           std::string_view name, std::size_t limit,
                                           std::size_t among) const;

  std::vector<std::shared_ptr<const PackedEntries>> parts_;  // null: let go, nothing refers to it
  std::vector<bool> ownParts_;  // by part: made by add since the last adopt
  bool lastIsOwn_ = false;      // the last part is this one's own, where add appends
  std::vector<Ref> refs_;       // every entry, in manifest order
  std::size_t ownFrom_ = 0;     // the first entry copied in since the last adopt
  // A part copied into that an adopt emptied, for add to fill again.
  std::shared_ptr<PackedEntries> spare_;
  std::unordered_set<std::int64_t> sizes_;
  // Open addressing: the key's upper 32 hash bits, then the entry's number in refs_ plus one; 0 is
  // an empty slot. At most half full.
  std::vector<std::uint64_t> slots_;
  std::size_t used_ = 0;
};

}  // namespace vessik
