#pragma once
// The Cameras pane's labels: folder plans, modes, the preset's make, the prefix cell and field,
// and when autopilot may be chosen.

#include <array>
#include <string>
#include <string_view>

#include "Vessik/foundation/folder_layout.hpp"
#include "Vessik/foundation/run_history.hpp"

namespace vessik::app::settings {

/// "By month", "By day", "Day + tag", "By camera", "Keep as shot", "By place".
std::string_view layoutLabel(FolderLayout layout);
/// The label of a stored pattern's layout; "By month" for a pattern of no layout.
std::string_view patternLabel(std::string_view folderPattern);
/// The plans the editor offers, in order (the place layout is not one of them).
inline constexpr std::array<FolderLayout, 5> editorLayouts{
    FolderLayout::month, FolderLayout::day, FolderLayout::dayTag, FolderLayout::custom,
    FolderLayout::asShot};

/// "Ask first", "Autopilot".
std::string_view modeLabel(RunMode mode);

/// The make of the preset with this id; "Camera" when no preset has it.
std::string presetMake(std::string_view presetID);

/// The row's prefix cell: the stored prefix, or "Original names" when it is empty.
std::string prefixCell(std::string_view storedPrefix);
/// The editor's prefix field: the stored prefix without one trailing "_".
std::string prefixFieldText(std::string_view storedPrefix);

/// Autopilot can be chosen when the camera is in it already, or after 3 clean runs in a row.
bool autopilotAvailable(RunMode mode, int cleanStreak);
/// The mode control's tooltip: empty while autopilot is available.
std::string autopilotTooltip(bool available);

}  // namespace vessik::app::settings
