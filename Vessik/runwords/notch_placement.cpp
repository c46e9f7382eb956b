/*
 * Works out the pill's size and position in two steps: notchSize gives a rectangle at 0, 0 and
 * placeNotch picks a screen, then moves the rectangle there.
 */
#include "Vessik/runwords/notch_placement.hpp"

namespace vessik::app {

ScreenRect notchSize(NotchState::Case kind, double inset) {
  switch (kind) {
    case NotchState::Case::stamp:
      return {0, 0, 380, inset + 92};
    case NotchState::Case::waiting:
      return {0, 0, 330, inset + 52};
    default:
      return {0, 0, 300, inset + 52};
  }
}

std::optional<NotchPlacement> placeNotch(std::optional<NotchState::Case> kind,
                                         const std::vector<NotchScreen>& screens, int primary,
                                         bool active, double hostedInset) {
  if (!kind || active) return std::nullopt;
  int chosen = -1;
  for (std::size_t i = 0; i < screens.size(); ++i) {
    if (screens[i].topInset > 0) {
      chosen = static_cast<int>(i);
      break;
    }
  }
  if (chosen < 0) {
    if (primary < 0 || primary >= static_cast<int>(screens.size())) return std::nullopt;
    chosen = primary;
  }
  const NotchScreen& screen = screens[static_cast<std::size_t>(chosen)];
  // A negative inset counts as 0, so the -1 of a pill not yet made always differs and asks for a
  // rebuild.
  const double inset = screen.topInset > 0 ? screen.topInset : 0;
  ScreenRect rect = notchSize(*kind, inset);
  const ScreenRect& reference = inset > 0 ? screen.geometry : screen.available;
  // Centres on the full width: a 380 wide stamp on a 1512 wide screen at x 0 starts at 756 - 190 =
  // 566.
  rect.x = screen.geometry.x + screen.geometry.width / 2 - rect.width / 2;
  rect.y = reference.y;
  return NotchPlacement{chosen, rect, inset, inset != hostedInset};
}

}  // namespace vessik::app
