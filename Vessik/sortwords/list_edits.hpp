#pragma once
// The steps that turn one list of keys into another in place, for list models whose views keep
// an item per entry: entries that stay are never removed and inserted again, so their items stay.
// A key listed twice is two entries, matched in order. No Qt.

#include <cstddef>
#include <string>
#include <vector>

namespace vessik::app {

struct ListEdit {
  enum class Kind { remove, move, insert };
  Kind kind = Kind::remove;
  /// remove: the first row taken out; move: the row taken; insert: the first new row.
  std::size_t at = 0;
  /// remove and insert: how many rows, from at on.
  std::size_t count = 0;
  /// move: where the row stands once moved.
  std::size_t to = 0;
  bool operator==(const ListEdit&) const = default;
};

/// Applied in order, each to the list the ones before it left, the edits turn before into after:
/// removals from the bottom up, then as few single-row moves as keep the rest in order, then
/// insertions from the top down (an insertion at n fills rows n to n + count − 1 with after's
/// entries there). Runs of neighbouring rows come as one removal or insertion. Equal lists give
/// no edits.
std::vector<ListEdit> listEdits(const std::vector<std::string>& before,
                                const std::vector<std::string>& after);

}  // namespace vessik::app
