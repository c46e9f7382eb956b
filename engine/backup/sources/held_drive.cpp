#include "engine/backup/sources/held_drive.hpp"

#include "engine/backup/sources/same_volume.hpp"
#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/log.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

/// Whether the file system asked (path, or a held folder's handle path) is on volume; a mismatch is
/// logged under shown, the user's path.
bool onVolume(const fs::path& asked, const fs::path& shown, const VolumeInspector& volumes,
              const std::optional<std::string>& volume) {
  if (!volume) return true;
  const std::optional<std::string> found = volumes.volumeUUID(asked);
  if (!found || sameVolume(*found, *volume)) return true;
  logf("{} is not on the volume it was saved with ({}), but on {}", shown.string(), *volume,
       *found);
  return false;
}

}  // namespace

bool isOnVolume(const fs::path& path, const VolumeInspector& volumes,
                const std::optional<std::string>& volume) {
  return onVolume(path, path, volumes, volume);
}

bool stillLeadsToHeld(const AnchoredFolder& held, const VolumeInspector& volumes) {
  if (!held.stillThere()) return false;
  const std::optional<std::string> heldVolume = volumes.volumeUUID(held.handlePath());
  if (!heldVolume) return true;
  const std::optional<std::string> atPath = volumes.volumeUUID(held.path());
  if (!atPath || sameVolume(*atPath, *heldVolume)) return held.stillThere();
  logf("{} now leads to the volume {}, not to the held one ({})", held.path().string(), *atPath,
       *heldVolume);
  return false;
}

bool isHeldDriveThere(const AnchoredFolder& held, const VolumeInspector& volumes,
                      const std::optional<std::string>& volume) {
  if (!held.isOpen() || !volumes.isMounted(held.path())) return false;
  // Asked of the handle: the file system the job would write to, whatever the path shows now.
  if (!onVolume(held.handlePath(), held.path(), volumes, volume)) return false;
  // Last: a drive that went after the questions above no longer lies at the path.
  return stillLeadsToHeld(held, volumes);
}

std::optional<AnchoredFolder> holdDrive(const fs::path& folder, const VolumeInspector& volumes,
                                        const std::optional<std::string>& volume) {
  std::optional<AnchoredFolder> held;
  try {
    held.emplace(folder);
  } catch (const fs::filesystem_error&) {
    return std::nullopt;
  }
  if (!isHeldDriveThere(*held, volumes, volume)) return std::nullopt;
  // A manifest writer killed in a write leaves its lock file, and may leave a torn end: the next
  // job on the drive takes both away.
  Manifest::clearDeadWriter(held->handlePath());
  return held;
}

}  // namespace vessik
