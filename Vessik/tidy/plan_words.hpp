#pragma once
// What the plan screen, the before-and-after preview and the carry screen say, as plain functions
// of the engine's values and the Tidier's options, in the current locale. Pure; none fails.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Vessik/tidy/tidy_state.hpp"
#include "engine/core/dates.hpp"

namespace vessik::app {

// The plan screen.

/// "3 files have no date taken. Where should they go?" ("file has", "it" for one).
std::string undatedQuestion(int count);
/// The first three undated names joined by ", ", then " and N more" past three.
std::string undatedList(const TidyScan& scan);
/// "Nothing is deleted. Undo puts every file back where it was." in place, else "Your originals
/// stay where they are."
std::string reassurance(TidyMode mode);
/// "Move 12 files" in place, else "Copy 12 files"; always plural.
std::string goTitle(TidyMode mode, int moves);
/// "Nothing moves until you press this." in place, else "Nothing is copied until you press this."
std::string guardLine(TidyMode mode);
/// The first move that is not undated, its "to" with " / " between components; none without one.
std::optional<std::string> examplePath(const TidyPlan& plan);
/// "CARD / Tidied", or the last component alone without a volume name (or with one that is a
/// path, such as the root's "/"); empty without a target.
std::string targetLocation(const std::optional<std::filesystem::path>& target,
                           const std::optional<std::string>& volumeName);
/// "A new folder. 1.2 GB to copy, 40 GB free."
std::string roomLine(std::int64_t bytesToMove, std::int64_t freeBytes);
/// "By month", "By day", "By day and place", "By camera", "By place".
std::string layoutTitle(TidyLayout layout);
/// The option summary's four lines: the moves, the mode, the layout, the naming.
std::vector<std::string> optionSummary(int moves, TidyMode mode, TidyLayout layout, bool keepNames);

// The preview.

/// A card of the now-and-after row.
struct PreviewFact {
  std::string caption;
  std::string value;
  std::string detail;
  bool operator==(const PreviewFact&) const = default;
};
/// "Now": the folders before ("1 folder", "3 folders") and, with a scan, the files loose at the
/// top.
PreviewFact nowFact(const TidyPlan& plan, const TidyScan* scan);
/// "After": the folders after and how they are made, by layout.
PreviewFact afterFact(const TidyPlan& plan, TidyLayout layout);
/// The folder list's first line: the source's name in place, else the target's last component.
std::string previewRoot(const TidyPlan& plan, const std::string& sourceName);
/// Every landing when showAll or fewer than nine, else the first eight.
std::vector<TidyLanding> shownLandings(const std::vector<TidyLanding>& landings, bool showAll);
/// "Show fewer", or "Show all 12 folders"; empty with fewer than nine landings.
std::string showAllTitle(std::size_t landings, bool showAll);

/// One note of the preview.
struct PreviewNote {
  std::string tone;  // "ok", "info" or "warn"
  std::string title;
  std::string detail;
  bool operator==(const PreviewNote&) const = default;
};
/// Whether a copy's target drive is known to lack the room the tidy asks of it (roomNeeded): then
/// the room note warns and the go button is off, as the tidy itself would refuse.
bool roomShort(const TidyPlan& plan, std::optional<std::int64_t> freeBytes);
/// The notes in their fixed order, each only when it applies; freeBytes of the folder holding the
/// plan's target, none when unknown. The room note's figure is the room the tidy asks for.
std::vector<PreviewNote> previewNotes(const TidyPlan& plan, std::optional<std::int64_t> freeBytes,
                                      const std::string& sourceName);
/// The first group of origins (destinations in ascending order): "A and B become C"; empty
/// without one.
std::string gatherExample(const std::map<std::string, std::vector<std::string>>& origins);
/// The hand-back tally: "Copied and checked" (or "Moved and logged" in place) and, with a summary,
/// "placed of moves".
std::vector<std::string> handBackTally(TidyMode mode, const std::optional<TidySummary>& summary,
                                       const TidyPlan* plan);

// The carry screen.

/// The count line's figures: done (0 without progress) and total (at least 1).
struct CarryCount {
  std::int64_t done = 0;
  std::int64_t total = 1;
  bool operator==(const CarryCount&) const = default;
};
CarryCount carryCount(const std::optional<TidyProgress>& carrying);
/// " of 10 files"
std::string carryOfTotal(const CarryCount& count);
/// "1 GB of 4 GB copied, all checked · about 1 min left": the bytes (copies with a byte total)
/// and the time left (once started, with 0 < done < total); empty without progress.
std::string carryDetail(const std::optional<TidyProgress>& carrying,
                        const std::optional<Date>& started, TidyMode mode, Date now);
/// The file being placed: its name, and the folder it goes to inside the target.
struct CurrentFile {
  std::string name;
  std::string folder;
  bool operator==(const CurrentFile&) const = default;
};
/// None unless both the current file and its destination are known.
std::optional<CurrentFile> currentFile(const std::optional<TidyProgress>& carrying);

}  // namespace vessik::app
