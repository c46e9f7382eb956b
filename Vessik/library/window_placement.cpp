#include "Vessik/library/window_placement.hpp"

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
  if (screen == target) return out;
  const PlacementRect& area = available[static_cast<std::size_t>(*target)];
  out.x = area.x + area.width / 2 - frame.width / 2;
  out.y = area.y + area.height / 2 - frame.height / 2;
  return out;
}

}  // namespace vessik::app
