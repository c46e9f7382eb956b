#pragma once
// What the refine sheet shows of a refine, as plain functions of its values: the folder rows, the
// six ways to split, the headline, the before-and-after figures, the collections note and the
// button row. Counts use the current locale's grouping. Pure; none fails.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Vessik/tidy/tidy_state.hpp"
#include "engine/tidy/scan_views.hpp"

namespace vessik::app {

/// One folder of the refine's scan that holds files directly.
struct RefineFolderRow {
  std::string folder;               // relative to the root, "" for the top
  std::string name;                 // the last component, or "(top)"
  std::optional<std::string> hint;  // "Could split: 4 days" when worth splitting
  int files = 0;
  int indent = 0;  // points: 14 for each level below the first
  bool operator==(const RefineFolderRow&) const = default;
};
/// The row of one folder group, as folderGroups gives it; days in timeZone (empty: the current
/// zone).
RefineFolderRow refineFolderRow(const Tidy::FolderGroup& group, std::string_view timeZone);
/// Every folder group of scan in path order.
std::vector<RefineFolderRow> refineFolderRows(const TidyScan& scan, std::string_view timeZone);

/// One way to split, as its row shows it.
struct RefineChoice {
  TidySplit split = TidySplit::day;
  std::string title;
  std::optional<std::string> subtitle;
  bool available = true;
  bool operator==(const RefineChoice&) const = default;
};
/// The six choices in their fixed order; collections is available only with a relevant collection.
std::vector<RefineChoice> refineChoices(bool hasCollections);

/// "Split 2024-05 into 3 folders, one for each day.", or "Nothing in 2024-05 to split by day."
std::string refineHeadline(const std::string& folder, TidySplit split, int landings);

/// The figures of the preview and the button row.
struct RefineFigures {
  int before = 0;   // files in the picked folder (the count at the split once it is done)
  int moves = 0;    // of the plan
  int folders = 0;  // landings of the plan
  int stay = 0;     // files with nothing to split them by
  bool operator==(const RefineFigures&) const = default;
};
RefineFigures refineFigures(const TidyRefining& refining);
/// The same with the files directly in the picked folder already counted.
RefineFigures refineFigures(const TidyRefining& refining, int filesInFolder);
/// The "Now" and "After" cards: caption, figure and detail each.
std::vector<std::string> refineNowCard(const RefineFigures& figures);
std::vector<std::string> refineAfterCard(const RefineFigures& figures);
/// "12 files with nothing to split them by stay here", none below 1.
std::optional<std::string> stayLine(const RefineFigures& figures);

/// The note under the preview for the collections split; none with fewer than two collections.
std::optional<std::string> collectionsNote(const std::vector<FootageCollection>& collections,
                                           const std::string& folder);

/// The bottom bar: the split button's title and whether it can be pressed (the form without a
/// finished split), or the finished form's Undo.
struct RefineButtons {
  bool applied = false;  // Show, Undo, Done; else split, Cancel and the log line
  std::string splitTitle;
  bool splitEnabled = false;
  bool undoEnabled = false;
  bool operator==(const RefineButtons&) const = default;
};
RefineButtons refineButtons(const TidyRefining& refining);
/// The same over the refine's figures, as refineFigures gives them.
RefineButtons refineButtons(const TidyRefining& refining, const RefineFigures& figures);

/// The sheet's state: reading, picking (no plan yet), choosing, applying, applied or undoing.
std::string refineSheetState(const TidyRefining& refining);

/// "Split. 40 files moved into 3 folders."
std::string refineDoneLine(int placed, int landings);
/// "Moves happen inside <root> only, with a log so you can undo."
std::string refineInsideLine(const std::string& rootName);

}  // namespace vessik::app
