#pragma once
// Where the pill's window goes: a pure function of the shown kind, the screens, whether the app
// is in front and the inset the hosted pill was built with. Screen coordinates grow downwards.

#include <optional>
#include <vector>

#include "Vessik/runwords/notch_state.hpp"

namespace vessik::app {

struct ScreenRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScreenRect&) const = default;
};

struct NotchScreen {
  ScreenRect geometry;   // the whole screen
  ScreenRect available;  // clear of panels and docks
  double topInset = 0;   // the height of a notch; 0 without one
  bool operator==(const NotchScreen&) const = default;
};

struct NotchPlacement {
  int screen = 0;
  ScreenRect rect;
  double inset = 0;
  bool rebuild = false;  // the hosted pill must be made again for this inset
  bool operator==(const NotchPlacement&) const = default;
};

/// The window's size for a kind: a stamp 380 × 92 (also once the pill has shrunk), waiting
/// 330 × 52, anything else 300 × 52; the inset is added to the height.
ScreenRect notchSize(NotchState::Case kind, double inset);

/// None (hidden) without a kind, while the app is active, or without a screen. The screen is the
/// first with a notch, else the primary one (an index into screens, or -1 for none). The window is
/// centred on the screen's full width and hangs from the top of the full screen when notched,
/// else from the top of its available area. hostedInset is -1 before any pill was made.
std::optional<NotchPlacement> placeNotch(std::optional<NotchState::Case> kind,
                                         const std::vector<NotchScreen>& screens, int primary,
                                         bool active, double hostedInset);

}  // namespace vessik::app
