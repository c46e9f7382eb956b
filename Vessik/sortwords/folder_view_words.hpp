#pragma once
// The words of one sorted folder's view and its rows that depend only on counts and states: the
// search results line, the export, editor and share controls, the drive-away notice, and a row's
// count line, select and show-all buttons and how many of its files a collapsed row shows.
// Counts are plain digits. No Qt.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vessik::app {

/// A collapsed row shows at most this many files; one more and it collapses.
inline constexpr std::size_t collapsedRowFiles = 12;

/// "" for an empty query; otherwise "Nothing matches "q"." or "1 file matches "q". …" / "N files
/// match "q". …", the query quoted exactly as typed.
std::string resultsLine(std::string_view query, std::size_t matches);

/// "Export…", or "Export N…" while N files are checked.
std::string exportLabel(std::size_t checked);

/// "Open in Final Cut", or "Open N in Final Cut" while N files are checked.
std::string finalCutLabel(std::size_t checked);

/// The share button: its text, whether it can be pressed, and its tooltip.
struct ShareButtonState {
  std::string label;
  bool enabled = true;
  std::string help;
  bool operator==(const ShareButtonState&) const = default;
};
ShareButtonState shareButtonState(bool clipMade, bool making);

/// "<drives as a phrase> isn't plugged in."
std::string unpluggedLine(const std::vector<std::string>& labels);

/// How many of a row's visible files it shows: all of them when expanded or fewer than 13,
/// otherwise the first 12.
std::size_t shownFileCount(std::size_t visible, bool expanded);
/// Whether the row offers "Show all"/"Show fewer": not while searching, and only from 13 files.
bool rowHasShowAll(std::size_t visible, bool searching);
/// "Clear these" when every visible file is checked, else "Select all N".
std::string rowSelectTitle(std::size_t visible, bool allChecked);
/// "Show fewer" when expanded, else "Show all N".
std::string rowShowAllTitle(std::size_t visible, bool expanded);
/// The count line under a row's name: a trip's dates and " · " first when it has them.
std::string rowCountLine(const std::optional<std::string>& datePart, std::string_view summary);

}  // namespace vessik::app
