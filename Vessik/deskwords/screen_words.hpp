#pragma once
// What the front desk's screen says and decides beside the model: who is waiting, which folder
// task it recommends, the tile, row and strip texts, the stamps, whether a recent folder can be
// reached and which dropped item it takes. Pure functions (the reachability and drop tests are
// given their file-system question).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Vessik/deskwords/desk_guest.hpp"
#include "Vessik/foundation/run_history.hpp"

namespace vessik::app {

/// A card waits (not done, not on autopilot), else a trusted phone not yet backed up.
bool someoneWaiting(const std::vector<DeskGuest>& guests, const std::optional<PhoneGuest>& phone);

/// The phone the desk shows: none without a named phone; it needs trust exactly when the watcher
/// waits for the trust of a phone of this name.
std::optional<PhoneGuest> phoneGuestFor(const std::optional<std::string>& name,
                                        const std::optional<std::string>& waitingForTrust,
                                        const std::optional<DeskDone>& done);

enum class FolderTask { tidy, sort };
/// Tidy when month folders overlap or a tenth or more of the files (at least 20) lie loose.
FolderTask recommendedTask(int files, int loose, int overlapping);
/// The choice card to highlight: the recommendation, none while someone waits at the desk.
std::optional<FolderTask> highlightedTask(int files, int loose, int overlapping, bool waiting);

/// The tidier's stages as the status line tells them.
enum class DeskTidyStage { checkIn, plan, carry, other };
/// "Looking inside X", "X is ready to tidy · See the plan", "Tidying X · 3 of 10", or X.
std::string tidyStatusLine(DeskTidyStage stage, const std::string& sourceName, long long done,
                           long long total);

/// One row of the recent list: a sort ("s" + its first root) or a tidy ("t" + its target).
struct RecentRow {
  enum class Kind { sorted, tidied };
  Kind kind = Kind::sorted;
  std::string id;
  Date date;
  std::size_t index = 0;  // in the sorter's sorts or the tidier's recents
  bool operator==(const RecentRow&) const = default;
};
struct RecentSortFacts {
  std::vector<std::filesystem::path> roots;
  Date date;
};
struct RecentTidyFacts {
  std::string target;
  Date date;
  bool undone = false;
};
/// The sorts, then the tidies not undone, newest first (a stable sort).
std::vector<RecentRow> recentRows(const std::vector<RecentSortFacts>& sorts,
                                  const std::vector<RecentTidyFacts>& tidies);
/// "See all sorted", or "See all 5 sorted" from 4 sorts on; none without sorts.
std::optional<std::string> seeAllSortedTitle(std::size_t sorts);

/// "Nothing new", "1 new clip", "12 new clips", with " · 40 already safe"; none until counted.
std::optional<std::string> countLine(const DeskGuest& guest);
/// "IS THIS BLUE CAM?" or "NEW CAMERA" while not done; none otherwise.
std::optional<std::string> guestBadge(const DeskGuest& guest);
/// "Done at 14:05 · 2 copies" (short time in the current zone and locale).
std::string doneLine(const DeskDone& done);
/// "iPhone · unlock it and tap Trust", "iPhone · read-only" or the done line.
std::string phoneStatusLine(const PhoneGuest& phone);

/// "not plugged in", "812 GB free" or "plugged in".
std::string copyRowState(const CopyRow& row);
/// "1.9 TB free · not a copy yet" or "Not a copy yet".
std::string spareDriveDetail(const SpareDrive& drive);

/// " · 1,204 items · 7 collections · Mar 4".
std::string recentSortDetail(int items, int collections, Date date);
/// " · 300 files · 12 folders · Mar 4".
std::string recentTidyDetail(int files, int folders, Date date);
/// "Mar 4, 2026 · Blue cam · 212 clips · 2 copies".
std::string detailLine(const RunRecord& record);

/// Whether the run was an iPhone's: its camera id begins with the iPhone preset's id and ":".
bool isPhoneRun(const RunRecord& record);
/// The stamp for a verdict: "clearCard", "partial", "notSafe" or their phone forms.
std::string stampKind(const RunVerdict& verdict, bool phone);

/// A sort can be opened when one of its roots exists (asked in order, until the first hit).
bool reachable(const std::vector<std::filesystem::path>& roots,
               const std::function<bool(const std::filesystem::path&)>& exists);

/// A drop: the first item decides; only a local folder is handed to drop, whose answer is the
/// drop's. items holds none for an item that is not a local file.
bool acceptFolderDrop(const std::vector<std::optional<std::filesystem::path>>& items,
                      const std::function<bool(const std::filesystem::path&)>& isFolder,
                      const std::function<bool(const std::filesystem::path&)>& drop);

/// "Mar 4" in the current locale and zone.
std::string monthDayText(Date date);
/// "Mar 4, 2026" in the current locale and zone.
std::string mediumDateText(Date date);
/// "14:05" or "2:05 PM" in the current locale and zone.
std::string shortTimeText(Date date);

}  // namespace vessik::app
