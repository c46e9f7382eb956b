#pragma once
// What the sort sheet, its plan card, its rows and its question card say and show: titles,
// notes, button labels, the train's fraction, the sheet's width and what a row's name field
// sends. Plain functions of the sorter's values; none fails. Counts in sentences follow the
// current locale's grouping; counts on buttons are plain digits.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Vessik/sortwords/sort_state.hpp"
#include "engine/collections/footage_collection.hpp"
#include "engine/devices/mounted_volume.hpp"

namespace vessik::app {

/// A sorted folder's name as the file manager shows it: a volume's root (volume is the one
/// holding the folder) by the volume's name, else the folder's last component.
std::string sortFolderName(const std::filesystem::path& folder,
                           const std::optional<MountedVolume>& volume);

/// The sheet's lead under its title: "… Nothing in <folder> moves.", with "the folder" for a
/// sheet that has none (an idle sorter).
std::string sortSheetLead(std::string_view folder);

/// The line above the train (and the board's caption while working).
std::string sortProgressTitle(const SortState& state, bool stopping, std::string_view folder);

/// The train's fraction: done ÷ total (at most 1) while looking with a total above 0, 1 while
/// naming; none (the train shuttles) otherwise.
std::optional<double> sortTrainFraction(const SortState& state);

/// "" for none; otherwise a sentence that begins with a space, to follow another.
std::string iCloudNote(int inCloud);

/// The note under the working board: where the sort goes on when the sheet closes, or what
/// stopping leads to; the iCloud note follows it.
std::string workingNote(bool stopping, int inCloud);

/// "Make 1 collection", "Make 12 collections" (digits never grouped).
std::string makeButtonLabel(int collections);

/// 1080 while planning, else 720.
double sortSheetWidth(const SortState& state);

/// The buttons under the sheet's body.
struct SortSheetButtons {
  std::optional<std::string> stop;   // "Stop" or "Stopping…"; none outside a sort under way
  bool stopEnabled = false;          // false while stopping
  std::optional<std::string> close;  // "Keep working", "Done", "Not now"; none while stopping
  std::optional<std::string> make;   // the make button while planning a plan with no question
  bool operator==(const SortSheetButtons&) const = default;
};
SortSheetButtons sortSheetButtons(const SortState& state, bool stopping,
                                  std::optional<int> planCollections, bool questionOpen);

/// The body of a stopped or failed sheet: the status line or "Stopped.", the failure unchanged;
/// "" in any other state.
std::string sortSheetMessage(const SortState& state, const std::optional<std::string>& statusLine);

/// "<files> photos and clips in <folder> go into 1 collection." / "… go into <k> collections."
std::string planSummary(int files, int collections, std::string_view folder);
/// "You stopped at <looked> of <total>. Sort <folder> again later and Vessik carries on with the
/// rest."
std::string partialLine(int looked, int total, std::string_view folder);

/// The name a row shows: a trip's name without its ", Mar 3 …" date range; others whole.
std::string shownTitle(std::string_view id, std::string_view name);
/// What a row's name field sends when it commits: the typed text without blanks at its ends,
/// when that is not empty and differs from the shown title; none otherwise (the field then
/// shows the shown title again).
std::optional<std::string> committedName(std::string_view typed, std::string_view shown);
/// "Your name", "Vessik's guess", "From the files".
std::string sourceLabel(FootageCollection::Source source);

/// "Almost all of <folder> is <name> (<files> files). How should Vessik split it?"
std::string splitQuestionSentence(const SplitQuestion& question, std::string_view folder);
/// "Split into <months> months" (plain digits).
std::string splitMonthsLabel(int months);
/// "Split into <years> years" for two years or more; none for fewer.
std::optional<std::string> splitYearsLabel(int years);

}  // namespace vessik::app
