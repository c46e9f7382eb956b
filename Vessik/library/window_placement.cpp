#include "Vessik/library/window_placement.hpp"

#include <algorithm>

namespace vessik::app {

Placement placeWindow(const PlacementRect& frame, std::optional<int> screen,
                      const std::vector<PlacedWindow>& others,
                      const std::vector<PlacementRect>& available, std::optional<int> primary) {
  auto valid = [&](std::optional<int> index) {
    return index && *index >= 0 && *index < static_cast<int>(available.size());
  };
  std::optional<int> target;
  for (const PlacedWindow& other : others) {
    if (!other.visible || other.frame.width < mainWindowWidth) continue;
    target = other.screen;
    break;
  }
  if (!valid(target)) target = primary;
  if (!valid(target)) return {};
  Placement out{target, std::nullopt, std::nullopt};
  const PlacementRect& area = available[static_cast<std::size_t>(*target)];
  if (screen == target) {
    // Already there, but a window manager may have put it partly off the area: it is moved just
    // enough to lie inside, its top-left corner first when it is larger than the area.
    const auto fit = [](double at, double size, double from, double length) {
      return std::max(from, std::min(at, from + length - size));
    };
    const double x = fit(frame.x, frame.width, area.x, area.width);
    const double y = fit(frame.y, frame.height, area.y, area.height);
    if (x != frame.x || y != frame.y) {
      out.x = x;
      out.y = y;
    }
    return out;
  }
  out.x = area.x + area.width / 2 - frame.width / 2;
  out.y = area.y + area.height / 2 - frame.height / 2;
  return out;
}

}  // namespace vessik::app
