#pragma once
// The tray icon's menu made from the menu's plain list: actions with their shortcut shown, text
// lines that cannot be chosen, separators.

#include <functional>
#include <string>
#include <vector>

#include "Vessik/runwords/vessik_menu.hpp"

class QMenu;

namespace vessik::app {

/// Empties the menu and fills it from items; an action calls run with its command.
/// enabled says whether a command can run now (all can when it is empty).
void fillTrayMenu(QMenu& menu, const std::vector<MenuItem>& items,
                  const std::function<void(const std::string&)>& run,
                  const std::function<bool(const std::string&)>& enabled = {});

/// "Vessik", and below it the run's line when there is one.
std::string trayToolTip(const std::optional<NotchState>& notch);

}  // namespace vessik::app
