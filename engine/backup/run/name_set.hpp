#pragma once
// Engine-internal: a set of file names packed into one buffer, for the names a run finds and
// claims in a copy's folders. A card of many small files claims a name a file on every copy: held
// as a node each, they were a good part of the run's memory.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vessik {

class NameSet {
 public:
  /// Adds the name (which holds no NUL); false when it was there already.
  bool insert(std::string_view name);
  bool contains(std::string_view name) const;
  std::size_t size() const { return used_; }

 private:
  std::string_view at(std::uint32_t slot) const;
  /// The slot holding the name, or the empty slot where it would go.
  std::size_t find(std::string_view name) const;

  std::string texts_;  // each name followed by a NUL
  // Open addressing: the start of a name in texts_ plus one; 0 is an empty slot. At most half full.
  std::vector<std::uint32_t> slots_;
  std::size_t used_ = 0;
};

}  // namespace vessik
