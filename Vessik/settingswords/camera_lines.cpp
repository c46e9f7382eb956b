/*
 * Maps a camera's stored values (folder pattern, run mode, preset id, prefix, clean streak) to the
 * labels and the autopilot rule of the Cameras pane, each by a function that keeps no state.
 */
#include "Vessik/settingswords/camera_lines.hpp"

#include "engine/backup/camera/camera_preset.hpp"

namespace vessik::app::settings {

std::string_view layoutLabel(FolderLayout layout) {
  switch (layout) {
    case FolderLayout::month:
      return "By month";
    case FolderLayout::day:
      return "By day";
    case FolderLayout::dayTag:
      return "Day + tag";
    case FolderLayout::custom:
      return "By camera";
    case FolderLayout::asShot:
      return "Keep as shot";
    case FolderLayout::place:
      return "By place";
  }
  return "By month";
}

std::string_view patternLabel(std::string_view folderPattern) {
  return layoutLabel(folderLayoutFromPattern(folderPattern));
}

std::string_view modeLabel(RunMode mode) {
  return mode == RunMode::autopilot ? "Autopilot" : "Ask first";
}

std::string presetMake(std::string_view presetID) {
  // The first preset with a matching id decides; an unknown id falls through to the generic word.
  for (const CameraPreset& preset : CameraPreset::all())
    if (preset.id == presetID) return preset.make;
  return "Camera";
}

std::string prefixCell(std::string_view storedPrefix) {
  return storedPrefix.empty() ? "Original names" : std::string(storedPrefix);
}

std::string prefixFieldText(std::string_view storedPrefix) {
  // The empty test must come first, since back() on an empty view is undefined. One underscore
  // goes at most: "A__" becomes "A_".
  if (!storedPrefix.empty() && storedPrefix.back() == '_') storedPrefix.remove_suffix(1);
  return std::string(storedPrefix);
}

bool autopilotAvailable(RunMode mode, int cleanStreak) {
  // A camera already in autopilot keeps the option even with a streak of 0; one that asks first
  // needs 3, so 2 is refused.
  return mode == RunMode::autopilot || cleanStreak >= 3;
}

std::string autopilotTooltip(bool available) {
  return available ? std::string() : "Autopilot is offered after 3 clean runs in a row.";
}

}  // namespace vessik::app::settings
