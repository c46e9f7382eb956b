#pragma once
// A set of file names packed into one buffer, for the names a run claims in a copy's folders and
// the partial paths it lists ahead: a node a name made them a good part of the run's memory and of
// its allocations on a card of many small files.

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
  /// Takes the name out; false when it was not there. Its text stays in the buffer until clear.
  bool erase(std::string_view name);
  void clear();
  std::size_t size() const { return used_; }
  bool empty() const { return used_ == 0; }

 private:
  std::string_view at(std::uint32_t slot) const;
  /// Whether the name in the slot is name.
  bool holdsAt(std::uint32_t slot, std::string_view name) const;
  /// The slot holding the name, or the empty slot where it would go.
  std::size_t find(std::string_view name) const;

  // Marks the slot of a name taken out: a search goes on past it, as past a name.
  static constexpr std::uint32_t erased = 0xffffffff;

  std::string texts_;  // each name followed by a NUL
  // Open addressing: the start of a name in texts_ plus one; 0 is an empty slot. At most half full
  // with names and slots of names taken out.
  std::vector<std::uint32_t> slots_;
  std::size_t used_ = 0;
  std::size_t filled_ = 0;  // slots not empty: names, and names taken out
};

}  // namespace vessik
