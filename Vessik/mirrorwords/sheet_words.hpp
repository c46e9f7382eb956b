#pragma once
// What the mirror sheet shows besides the model's own words: its buttons by stage, each drive
// card's free-space line and room gauge, the comparison column's title, lines and folder list,
// the arrows between the cards and the assistant's note. Plain functions; none fails.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Vessik/mirrorwords/mirror_state.hpp"

namespace vessik::app {

/// What a sheet button does.
enum class SheetAction { close, compare, stop, copy };

struct SheetButton {
  std::string title;
  SheetAction action = SheetAction::close;
  bool enabled = true;
  bool operator==(const SheetButton&) const = default;
};

/// The secondary (ghost) and primary buttons of the stage; the primary is absent in `compared`
/// when there is nothing to copy or no room (readyLine none or hasRoom false).
struct SheetButtons {
  SheetButton secondary;
  std::optional<SheetButton> primary;
  bool operator==(const SheetButtons&) const = default;
};

SheetButtons sheetButtons(const MirrorState& state, bool canCompare,
                          const std::optional<std::string>& readyLine, bool hasRoom);

/// "1.2 TB free of 2.0 TB", "1.2 TB free" without a capacity; none when free is unknown.
std::optional<std::string> freeLine(std::optional<std::int64_t> free,
                                    std::optional<std::int64_t> total);

/// The share of the volume in use, (total − free) ÷ total; none when either is unknown or the
/// capacity is 0 or less.
std::optional<double> gaugeFraction(std::optional<std::int64_t> free,
                                    std::optional<std::int64_t> total);
/// The gauge turns orange above 90 % in use.
bool gaugeWarns(double fraction);

/// Drive 1 or 2 received copies: the mirror is done and the direction sent files its way.
bool hasReceivedCopies(const MirrorState& state, int side);
/// "COPIED HERE" or "MISSING HERE".
std::string columnTitle(const MirrorState& state, int side);

/// "12 files · 3.4 GB".
std::string countAndBytes(std::int64_t files, std::int64_t bytes);

/// A side's figures as its drive card shows them: the files and bytes on the drive, and those it
/// lacks. Once the mirror is done, a side that received copies counts what the mirror did: the
/// files it placed there join the drive's totals and stand in the lacking figures' place (a file
/// that failed is neither).
struct SideFigures {
  std::int64_t files = 0;
  std::int64_t bytes = 0;
  std::int64_t lacking = 0;
  std::int64_t lackingBytes = 0;
  bool operator==(const SideFigures&) const = default;
};
/// All 0 without a plan.
SideFigures sideFigures(const MirrorState& state, int side);

/// How many of a side's folder rows show, and the folder-list button's title (none below 6).
struct FolderRows {
  std::size_t shown = 0;
  std::optional<std::string> button;
  bool operator==(const FolderRows&) const = default;
};
FolderRows folderRows(std::size_t folders, std::optional<int> allFolders, int side);
/// What allFolders becomes when side's folder-list button is pressed.
std::optional<int> pressFolderButton(std::optional<int> allFolders, int side);
/// "/" for files at the top of the drive.
std::string folderName(const std::string& folder);

/// "1 file shares a name with a different file here; both are kept."; none for no clash.
std::optional<std::string> clashLine(std::size_t clashes);

/// The files an arrow counts toward a side: what the side lacks, or once the mirror is done, what
/// it placed there.
std::int64_t arrowCount(const MirrorState& state, int side);
/// Arrows are gold when files go that way, secondary text otherwise.
bool arrowIsGold(std::int64_t count);
/// "12 files to the right" / "to the left".
std::string arrowLabel(std::int64_t count, bool right);

/// "Suggested by Vessik" for a model's words, "Suggested by rules" for the rules'.
std::string noteSignature(agent::AdviceSource source);
/// The glow's worker: "agent" for a model's words, else "code".
std::string noteWorker(agent::AdviceSource source);

/// "12 of 40 files sampled. A file matches when…" (or "… files read whole." when thorough).
std::string readCountLine(const MirrorProgress& reading, bool thorough);
/// The copying section's heading: a job being carried first, then another writer waited for.
std::string copyingHeading(const std::optional<std::string>& waitingFor,
                           const std::optional<WriterWait>& writerWait = std::nullopt);
/// "1.2 GB of 3.4 GB, each read back and checked".
std::string copyingBytesLine(const CopyBytes& copying);

}  // namespace vessik::app
