/*
 * Works out the tray's thumbnail poses from the count alone.
 */
#include "Vessik/library/tray_fan.hpp"

#include <algorithm>

namespace vessik::app {

TrayFan trayFan(std::size_t checked) {
  TrayFan fan;
  fan.badge = checked;
  const auto shown = static_cast<int>(std::min<std::size_t>(checked, 3));
  // With three shown, the angles are -8, -4, 0, dx is 0, 6, 12 and dy is 8, 4, 0.
  for (int i = 0; i < shown; ++i)
    fan.thumbs.push_back({.angle = (i - shown + 1) * 4.0, .dx = 6.0 * i, .dy = 8.0 - 4.0 * i});
  return fan;
}

}  // namespace vessik::app
