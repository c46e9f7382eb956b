#pragma once
// A drive's folder held open first and only then checked, so that what every job writes through the
// handle reaches the drive it was asked about.
//
// Checked the other way round, a drive pulled between the check and the hold leaves the job
// holding its mount point folder, which lies on the computer's own disk: everything written then
// lands there. Held first, a drive pulled after the hold takes the handle with it (writes fail or
// land on the detached drive) and the check finds the path no longer leads to it.

#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/anchored_folder.hpp"

namespace vessik {

class VolumeInspector;

/// Whether path lies on volume: true when volume is not given or the inspector cannot tell (the
/// UUID of the file system path lies on); false, logged, when it lies on another. Never throws.
bool isOnVolume(const std::filesystem::path& path, const VolumeInspector& volumes,
                const std::optional<std::string>& volume);

/// Whether held's path still leads to the held folder: the same device and inode, and, as far as
/// the inspector can tell, the same file system (another drive brought up as the same device shows
/// its root folder under the same numbers; its identity tells it apart). Never throws.
bool stillLeadsToHeld(const AnchoredFolder& held, const VolumeInspector& volumes);

/// Whether held is the drive found at its path now: the inspector finds the folder's drive
/// mounted, the path still leads to the held folder (stillLeadsToHeld), and, when volume is given
/// (the volume the copy was saved with), the held folder lies on that volume as far as the
/// inspector can tell. Never throws.
bool isHeldDriveThere(const AnchoredFolder& held, const VolumeInspector& volumes,
                      const std::optional<std::string>& volume = std::nullopt);

/// Holds folder, then checks it as isHeldDriveThere does. nullopt when it cannot be held or is not
/// that drive: nothing may be written there. A job holds its drive here: what a manifest writer
/// that died left in the folder goes (Manifest::clearDeadWriter).
std::optional<AnchoredFolder> holdDrive(const std::filesystem::path& folder,
                                        const VolumeInspector& volumes,
                                        const std::optional<std::string>& volume = std::nullopt);

}  // namespace vessik
