#pragma once
// Where a window that comes to the front goes: onto the screen of the app's main window (the
// first other visible window at least 860 wide), centred on that screen's available area, unless
// it is already on that screen; one already there is moved only as far as it takes to lie inside
// the available area. A pure function of frames and screens; no Qt, no display.

#include <optional>
#include <vector>

namespace vessik::app {

struct PlacementRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const PlacementRect&) const = default;
};

/// Another window of the app, in the order of the app's window list.
struct PlacedWindow {
  PlacementRect frame;
  std::optional<int> screen;  // index into the screens; none when it has none
  bool visible = false;
  bool operator==(const PlacedWindow&) const = default;
};

struct Placement {
  std::optional<int> screen;   // the target screen; none when there is no screen at all
  std::optional<double> x, y;  // the new origin, when the window moves
  bool operator==(const Placement&) const = default;
};

/// A window counts as the main window from this width on.
inline constexpr double mainWindowWidth = 860;

/// frame and screen: the window's own; others: the app's other windows; available: each screen's
/// area without panels and docks; primary: the primary screen's index, if any.
Placement placeWindow(const PlacementRect& frame, std::optional<int> screen,
                      const std::vector<PlacedWindow>& others,
                      const std::vector<PlacementRect>& available, std::optional<int> primary);

}  // namespace vessik::app
