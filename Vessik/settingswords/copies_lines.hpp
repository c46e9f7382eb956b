#pragma once
// The Copies pane's rules: a picked place as a saved copy, the copy list after a count or a
// pick, the typical card, each row's detail line and fullness, the drive menu's titles and the
// same-drive warning.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Vessik/foundation/run_history.hpp"
#include "Vessik/runwords/run_state.hpp"
#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/devices/mounted_volume.hpp"

namespace vessik::app::settings {

/// A picked place, field by field: the path relative to its volume with a UUID, else the
/// folder's absolute path.
SavedCopy savedCopyFrom(const CopyTarget& target);

/// Rows shown: the saved copies, at least 1, at least 2 while a second one is wanted.
int copyRowCount(std::size_t savedCopies, bool wantsSecond);
/// The saved list after the count control chose count: 1 keeps only the first copy; any other
/// count changes nothing.
std::vector<SavedCopy> copiesAfterCount(const std::vector<SavedCopy>& copies, int count);
/// The saved list after a place was picked in row index: replaces that copy, else appends.
std::vector<SavedCopy> copiesAfterPick(const std::vector<SavedCopy>& copies, std::size_t index,
                                       const SavedCopy& picked);

/// The mean of the runs' positive bytesCopied (integer division); none without one.
std::optional<std::int64_t> typicalCardBytes(const std::vector<RunRecord>& runs);

/// What the file system says about one saved copy's folder.
struct CopyPlace {
  bool onDrive = false;    // the copy names a volume UUID
  bool pluggedIn = false;  // no UUID, or its folder passes the mount test
  std::optional<std::int64_t> freeBytes;
  std::optional<std::int64_t> totalBytes;
  std::optional<std::string> diskID;  // only when the folder passes the mount test
  bool operator==(const CopyPlace&) const = default;
};

/// Reads the place of copy at target (its folder as savedCopyTarget gives it): two space reads
/// and one disk identity at most. Never throws.
CopyPlace inspectCopy(const SavedCopy& copy, const std::filesystem::path& target,
                      const VolumeInspector& inspector);

/// "Not set yet"; "Drive · 1.2 GB free", "This computer", "Drive · not plugged in".
std::string copyDetailLine(const std::optional<SavedCopy>& copy, const CopyPlace& place);

struct Fullness {
  double fraction = 0;  // may exceed 1
  std::string text;     // "42% full", "112% full after a typical card"
  bool warn = false;    // the bar's warning colour: fraction at or above 0.9
  bool operator==(const Fullness&) const = default;
};

/// Only for a plugged-in copy whose free and total bytes are known, total above 0. Free space
/// above the total reads as an empty volume.
std::optional<Fullness> fullness(const CopyPlace& place, std::optional<std::int64_t> typicalCard);

/// A drive's menu item: its name, with " (<byteText> free)" when the free space is known.
std::string driveMenuTitle(const MountedVolume& drive);
/// The folder item: "This computer › " and the folder below home ("Videos/Vessik"), or the
/// whole path when it is not below home.
std::string computerMenuTitle(const std::filesystem::path& folder,
                              const std::filesystem::path& home);
/// The place a drive item picks: the drive's root.
CopyTarget driveTarget(const MountedVolume& drive);

/// With exactly two copies whose disk identities are known and equal: "Both copies are on the
/// same drive. One drive failure loses both."; none otherwise.
std::optional<std::string> sameDriveWarning(const std::vector<CopyPlace>& places);

}  // namespace vessik::app::settings
