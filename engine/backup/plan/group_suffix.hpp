#pragma once
// Engine-internal: the one suffix a group of files takes in a folder, so that files belonging
// together keep matching names. The plan and the run search the same way, so the plan shows the
// names the run gives.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/backup/camera/file_names.hpp"
#include "engine/backup/plan/packed_items.hpp"

namespace vessik {

/// The suffix of number n: none for 1, "_n" after.
inline std::string suffixFor(int n) { return n == 1 ? std::string() : "_" + std::to_string(n); }

/// The suffixes groups take in one folder: for each group, the first number at which no member's
/// name is taken. For each member name found taken unsuffixed, the first number not yet found
/// taken is remembered: a card whose folders share their names tries each name again with every
/// folder, so each number is tried once, not once a folder. Hence a name `taken` once called taken
/// must stay taken while the search lives (names the caller claims since included).
class GroupSuffixes {
 public:
  /// The group's suffix number, its members' names made with the lead's prefix; `taken(name)`
  /// tells whether a name is claimed, taken or held by a partial file.
  template <class Taken>
  int firstFree(std::string_view prefix, const PackedItems& items,
                std::span<const std::uint32_t> group, const Taken& taken) {
    // No number below a member's own first free one is free for the whole group; where every
    // member's is the same, that one is.
    int lowest = 0, first = 1;
    for (const std::uint32_t each : group) {
      const int own = ownFirstFree(prefix, items.stemAt(each), items.extAt(each), taken);
      lowest = lowest == 0 ? own : std::min(lowest, own);
      first = std::max(first, own);
    }
    if (lowest == first) return first;
    for (int n = first;; ++n) {
      const std::string suffix = suffixFor(n);
      const bool free = std::none_of(group.begin(), group.end(), [&](std::uint32_t each) {
        return taken(finalFileName(prefix, items.stemAt(each), suffix, items.extAt(each)));
      });
      if (free) return n;
    }
  }

 private:
  template <class Taken>
  int ownFirstFree(std::string_view prefix, std::string_view stem, std::string_view ext,
                   const Taken& taken) {
    if (!taken(finalFileName(prefix, stem, "", ext))) return 1;
    // Made in a buffer kept for the search: a card whose folders share their names comes here for
    // most of its files, and only a name met the first time is stored.
    key_.clear();
    key_.append(prefix).append(1, '\0').append(stem).append(1, '\0').append(ext);
    auto found = untried_.find(key_);
    if (found == untried_.end()) found = untried_.emplace(key_, 2).first;
    int& n = found->second;
    n = std::max(n, 2);
    while (taken(finalFileName(prefix, stem, suffixFor(n), ext))) ++n;
    return n;
  }

  std::unordered_map<std::string, int> untried_;
  std::string key_;  // the name looked up in untried_
};

}  // namespace vessik
