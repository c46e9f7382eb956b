#pragma once
// The sorts the user saved, newest first, and their file "sorts.json" in the store folder. No Qt.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Vessik/sortwords/sorted_shoot_ref.hpp"
#include "engine/core/dates.hpp"

namespace vessik::app {

/// One saved sort.
struct RecentSort {
  SortedShootRef ref;
  int items = 0;        // files the saved collections hold, each once
  int collections = 0;  // collections in the saved plan
  Date date;            // when the collections were saved

  /// The ref's key: its first root's path, or "".
  std::string id() const { return ref.key(); }
  bool operator==(const RecentSort&) const = default;
};

/// The file's text: a pretty array in list order, each object's keys "collections", "date",
/// "items", "ref", dates in ISO 8601 whole seconds.
std::string sortsText(const std::vector<RecentSort>& sorts);
/// The sorts in the text, or none when any part of it fails to decode (a missing key, a wrong
/// type, a bad date or ref): one bad record spoils the whole file.
std::optional<std::vector<RecentSort>> sortsFromText(std::string_view text);

/// recent at the head, then every entry of sorts whose id differs from recent's, in order.
std::vector<RecentSort> remembering(const std::vector<RecentSort>& sorts, RecentSort recent);
/// sorts without every entry whose id equals path exactly.
std::vector<RecentSort> forgetting(const std::vector<RecentSort>& sorts, std::string_view path);

}  // namespace vessik::app
