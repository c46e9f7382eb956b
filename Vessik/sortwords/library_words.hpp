#pragma once
// What the "Sorted" window says and which page it shows, worked out from the library's sorts,
// place, picks and kinds: the sidebar's rows, the page for the place, the away page's message,
// the tiles' lines, the search's summary and the closing note. Pure functions; no Qt.

#include <optional>
#include <string>
#include <vector>

#include "Vessik/sortwords/library_picks.hpp"
#include "Vessik/sortwords/recent_sorts.hpp"

namespace vessik::app {

/// The label a folder sorted on this computer's own disk carries.
inline constexpr const char* thisComputerLabel = "this computer";

/// One line of the sidebar.
struct SidebarRowWords {
  std::string symbol;
  std::string name;
  std::optional<std::string> detail;
  bool away = false;
  bool current = false;
  bool operator==(const SidebarRowWords&) const = default;
};

/// A sorted folder's row: "folder" for this computer, else "externaldrive"; its collection count
/// when reachable, else "not plugged in"; current when place (none: all) is its key.
SidebarRowWords sortRow(const RecentSort& sort, bool reachable,
                        const std::optional<std::string>& place);
/// A trip's row: its name without dates; never away or current.
SidebarRowWords tripRow(const LibraryPick& trip);

/// The page the window shows.
enum class LibraryPage { empty, overview, folder, away };

/// For place (none: all) and the sort it names (none when no sort has that key).
LibraryPage libraryPage(const std::optional<std::string>& place, bool anySorts,
                        const std::optional<RecentSort>& sort, bool reachable);

/// A message block: symbol, title, body.
struct MessageWords {
  std::string symbol;
  std::string title;
  std::string body;
  bool operator==(const MessageWords&) const = default;
};

/// The away page of a sort that cannot be reached: moved (on this computer) or unplugged.
MessageWords awayMessage(const RecentSort& sort);
/// The window's page when nothing was sorted yet.
MessageWords emptyMessage();

/// "4 collections · 1,204 items · Mar 4".
std::string coverMeta(const RecentSort& sort);
/// A trip's dates (when its name has them) and its folder's name, joined by " · ".
std::string tripMeta(const LibraryPick& trip);
/// The one folder's name, or "3 folders".
std::string kindFoldersLine(const LibraryKind& kind);
/// A hit's dates (when present), "12 items" and its folder's name, joined by " · ".
std::string hitDetail(const LibraryPick& hit);

/// What a kind tile does: open its one collection's folder searching its name, or search the
/// library for the kind's name.
struct KindAction {
  std::optional<std::string> openPath;  // set: open this folder with query
  std::string query;                    // the search text (open) or the library's new query
  bool operator==(const KindAction&) const = default;
};
KindAction kindAction(const LibraryKind& kind);

/// "Lisbon isn't in the shelves above until A is plugged in."; "" when nothing is away.
std::string closingNote(const std::vector<RecentSort>& away);
/// "12 collections match “drone” in 3 folders.", with the away sorts' sentence after it.
std::string searchSummary(const std::string& trimmed, const std::vector<LibraryPick>& hits,
                          const std::vector<RecentSort>& away);

}  // namespace vessik::app
