/*
 * Builds the list in two passes, the saved copies in their order and then the drives, so a saved
 * copy comes before a bare drive and keeps its place when both have the same id.
 */
#include "Vessik/mirrorwords/drive_choices.hpp"

#include <algorithm>

#include "engine/core/safe_path.hpp"

namespace vessik::app {

std::vector<CopyTarget> driveChoices(const std::vector<SavedCopy>& copies,
                                     const std::vector<MountedVolume>& volumes,
                                     const std::vector<MountedVolume>& drives) {
  std::vector<CopyTarget> choices;
  for (const SavedCopy& copy : copies) {
    if (!copy.volumeUUID) {
      choices.push_back(CopyTarget{copy.label, std::filesystem::path(copy.path)});
      continue;
    }
    const auto volume = std::find_if(volumes.begin(), volumes.end(), [&](const MountedVolume& v) {
      return v.uuid == copy.volumeUUID;
    });
    if (volume == volumes.end()) continue;
    // The saved path comes from the history file: it must stay below the drive it names.
    std::filesystem::path url = volume->url;
    // An empty path means the root of the volume: nothing to join, and the volume's present name
    // is shown instead of the saved label.
    if (!copy.path.empty()) {
      const auto inside = joinInside(volume->url, copy.path);
      if (!inside) continue;
      url = *inside;
    }
    choices.push_back(CopyTarget{copy.path.empty() ? volume->name : copy.label, url,
                                 copy.volumeUUID, volume->name, copy.path});
  }
  for (const MountedVolume& drive : drives) {
    CopyTarget target{drive.name, drive.url, drive.uuid, drive.name, ""};
    // Searches choices as it grows, so two drives with the same id are offered once and the first
    // one wins.
    const bool offered = std::any_of(choices.begin(), choices.end(),
                                     [&](const CopyTarget& c) { return c.id() == target.id(); });
    if (!offered) choices.push_back(std::move(target));
  }
  return choices;
}

}  // namespace vessik::app
