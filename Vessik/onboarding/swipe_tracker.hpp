#pragma once
// Turns one horizontal two-finger swipe into one step of +1 or -1.

namespace vessik::app {

enum class ScrollPhase { none, began, changed, ended, cancelled };

/// One scroll event as the tracker reads it.
struct ScrollSample {
  double dx = 0;
  double dy = 0;
  ScrollPhase phase = ScrollPhase::none;
  bool momentum = false;  // the inertia after the fingers left
  bool precise = false;   // pixel deltas (a trackpad), not wheel lines
  bool inverted = false;  // natural scrolling: deltas follow the fingers
};

class SwipeTracker {
 public:
  static constexpr double threshold = 40;

  /// The step this event fires: +1 when the fingers moved left, -1 when they moved right, 0 for
  /// none. A gesture fires at most once, at the first event past the threshold that moves more
  /// sideways than up or down; wheel lines and momentum count for nothing.
  int feed(const ScrollSample& event);

 private:
  double travel_ = 0;  // grows when the fingers move right
  bool fired_ = false;
};

}  // namespace vessik::app
