#pragma once
// What the mirror says: the desk line, the progress fraction, the comparison's sentences, the
// room on each drive, the items left alone and the result. Plain functions of one MirrorState,
// computed on every read; none fails.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Vessik/mirrorwords/mirror_state.hpp"
#include "engine/core/dates.hpp"

namespace vessik::app {

/// "1 file"; otherwise the count with the current locale's grouping and " files".
std::string fileCount(std::int64_t count);

/// The labels of the drives chosen, drive 1 first, joined with " and ".
std::string driveNames(const MirrorState& state);

/// Both drives chosen, at different paths.
bool canCompare(const MirrorState& state);

/// The fraction shown by the progress bars: bytes copied while copying, else bytes read; 0 when
/// neither is known. Not clamped.
double mirrorProgress(const MirrorState& state);

/// The one-line status the front desk shows.
std::string deskLine(const MirrorState& state);

/// The sentence shown while comparing; now gives the time left from state.started.
std::string readingLine(const MirrorState& state, Date now);

/// The plan restricted to the chosen direction; none without a plan.
std::optional<MirrorPlan> activePlan(const MirrorState& state);

/// "Copy 12 to B and 3 to A", from the active plan; none when there is nothing to copy.
std::optional<std::string> readyLine(const MirrorState& state);

/// Every direction when both drives lack files, otherwise none.
std::vector<MirrorDirection> directionChoices(const MirrorState& state);

/// "Both ways", "Only to A".
std::string directionLabel(const MirrorState& state, MirrorDirection direction);

/// The free bytes of the volume holding a folder; none when they cannot be read.
using FreeBytes = std::function<std::optional<std::int64_t>(const std::filesystem::path&)>;

struct RoomLine {
  bool fits = false;
  std::optional<std::string> line;
  bool operator==(const RoomLine&) const = default;
};

/// Whether drive 1 or 2 has room for what it lacks in the full plan, with 5 % to spare, and the
/// line that says so; (false, none) without a plan, when the drive lacks nothing, or when its
/// free space is unknown.
RoomLine roomLine(const MirrorState& state, int drive, const FreeBytes& free);

/// No drive that receives files in the chosen direction is known to lack room.
bool hasRoom(const MirrorState& state, const FreeBytes& free);

/// The skipped items that are not the system folders a mirror never touches, in order.
std::vector<MirrorSkip> leftAloneSkips(const std::vector<MirrorSkip>& skips);

/// "Left alone on A, Photos Library.photoslibrary (12 GB)…"; none when nothing but system
/// folders was left alone, or without a plan.
std::optional<std::string> leftAloneLine(const MirrorState& state);

/// The sentence about the last mirror; "" without a summary or a plan.
std::string resultLine(const MirrorState& state);

/// The trace's words at the end of a comparison: "Compared: 1 file missing on A, 0 files on B."
std::string comparedTrace(const MirrorPlan& plan);

/// The body of the notification after a comparison; "" when there is nothing to say.
std::string comparedBody(const MirrorState& state);

}  // namespace vessik::app
