#pragma once
// Manifest entries packed one after the other into one buffer.
// They take about 40% of the memory of ManifestEntry values: a large manifest is kept so while it
// is read, cached and looked up, and an entry is made whole only when it is needed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backup/store/manifest.hpp"

namespace vessik {

class PackedEntries {
 public:
  /// Appends the entry (its texts copied into the buffer).
  void add(const ManifestEntry& entry) { add(entry, entry.captureDate); }
  /// The same with that capture date in place of the entry's.
  void add(const ManifestEntry& entry, Date captureDate);
  /// Room for the entries of a manifest file of that many bytes, so that the buffers are not
  /// copied as they grow: the file form takes a little less than twice the bytes of the packed
  /// form, and a buffer that outgrows its room doubles, holding both while it is copied.
  void reserveFor(std::size_t fileBytes);
  /// Room for exactly these entries, taken times over: none of the buffers grows nor needs
  /// shrinking as they are added (a buffer that doubles holds both sizes while it is copied).
  void reserveFor(std::span<const ManifestEntry* const> entries, std::size_t times = 1);
  void clear();
  /// Gives back room left unused, unless it is little: shrinking copies the buffer.
  void shrink();

  std::size_t count() const { return sizes_.size(); }
  std::int64_t sizeAt(std::size_t i) const { return sizes_[i]; }

  /// The texts of entry i, pointing into the buffer: valid while this is unchanged.
  struct Texts {
    std::string_view sha256;
    std::string_view path;
    std::string_view originalName;
    std::optional<std::string_view> fingerprint;
  };
  Texts textsAt(std::size_t i) const;
  /// The entry's path and hash, without making the entry.
  void keyAt(std::size_t i, std::string_view& path, std::string_view& sha) const;
  /// Entry i made whole.
  ManifestEntry entryAt(std::size_t i) const;

 private:
  void raw(const void* data, std::size_t n);
  void put(const std::string& text);

  std::vector<std::size_t> starts_;
  std::vector<std::int64_t> sizes_;
  std::string bytes_;
};

}  // namespace vessik
